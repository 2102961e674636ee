#pragma once
// "查看文件": a resizable list of files; the selected one can be opened with
// its application or shown in the file manager. Files are given as bytes
// and reach the desktop as those bytes; the list shows their display form.
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "wizard/dialogs/dlg_resizable.h"

namespace Ui {
class DlgFileList;
}
class QPushButton;

class CDlgFileList : public CDlgResizable {
    Q_OBJECT
public:
    explicit CDlgFileList(QWidget* parent = nullptr);
    ~CDlgFileList() override;

    // The caller appends the paths before running the dialog.
    std::vector<std::string>& paths() { return paths_; }
    // A status shown beside a path (index for index; missing or empty: none),
    // such as why a page was declined. The column shows only when one is given.
    std::vector<QString>& notes() { return notes_; }

    // Fills the list and runs the dialog modally (through the seam).
    QDialog::DialogCode Run();

    // Offers "预览": the selected converted page against its backup, with
    // text decoded in codePage. Hidden unless asked for.
    void EnableBackupPreview(int codePage);

    void OpenSelected();
    void ExploreSelected();
    void PreviewSelected();

protected:
    void SaveState() override;

private:
    void UpdateButtons();
    // The selected entry's path, or nullptr.
    const std::string* SelectedPath() const;

    std::unique_ptr<Ui::DlgFileList> ui_;
    std::vector<std::string> paths_;
    std::vector<QString> notes_;
    QPushButton* previewButton_ = nullptr;
    int previewCodePage_ = 0;
};
