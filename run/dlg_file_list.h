#pragma once
// "查看文件": a resizable list of paths; the selected file can be opened with
// its application or shown in the file manager.
#include <QStringList>
#include <memory>

#include "run/dlg_resizable.h"

namespace Ui {
class DlgFileList;
}
class QTreeWidget;
class QPushButton;

class CDlgFileList : public CDlgResizable {
    Q_OBJECT
public:
    explicit CDlgFileList(QWidget* parent = nullptr);
    ~CDlgFileList() override;

    // The caller appends the paths before running the dialog.
    QStringList& paths() { return paths_; }

    // Fills the list and runs the dialog modally (through the seam).
    int Run();

    QTreeWidget* list() const;
    QPushButton* openButton() const;
    QPushButton* exploreButton() const;
    QPushButton* closeButton() const;

    // The dialog's opening size before any stored placement (its smallest size).
    QSize templateSize() const { return templateSize_; }

    void OpenSelected();
    void ExploreSelected();

protected:
    void SaveState() override;

private:
    void UpdateButtons();
    QString SelectedPath() const;

    std::unique_ptr<Ui::DlgFileList> ui_;
    QStringList paths_;
    QSize templateSize_;
};
