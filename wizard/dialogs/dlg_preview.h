#pragma once
// "预览": one page's changes side by side, the page as it is on the left and
// as the conversion makes it on the right, lined up change by change, with
// line numbers, the changed lines and bytes marked, both sides scrolling
// together and buttons that go from change to change. A page that would
// not change gets one line saying why. Text is decoded with the run's code
// page. Resizable; its placement is remembered like the file list's.
#include <QStringDecoder>
#include <string>
#include <string_view>
#include <vector>

#include "core/unified_diff.h"
#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/engine.h"
#include "wizard/dialogs/dlg_resizable.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class CDlgPreview : public CDlgResizable {
    Q_OBJECT
public:
    explicit CDlgPreview(QWidget* parent = nullptr);
    ~CDlgPreview() override;

    // What a run with these options would change in the page: the page is
    // converted in memory, nothing is written.
    void ShowConversion(const std::string& path, const engine::ConvertOptions& options, int codePage);
    // A converted page against its backup (the newest "<page>.bak" or
    // "<page>[n].bak"): converting the backup in memory again gives the changes.
    void ShowAgainstBackup(const std::string& path, int codePage);

    // Runs the dialog modally (through the seam).
    QDialog::DialogCode Run();

    int ChangeCount() const { return static_cast<int>(changes_.size()); }
    int CurrentChange() const { return current_; }  // -1: none
    // The first line (from 1) of a change on either side.
    int OldLineOf(int change) const;
    int NewLineOf(int change) const;
    // Why nothing changes; empty when something does.
    QString Reason() const;
    QString Note() const;

    QPlainTextEdit* oldView() const { return oldView_; }
    QPlainTextEdit* newView() const { return newView_; }
    QPushButton* previousButton() const { return previousButton_; }
    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QLabel* positionLabel() const { return positionLabel_; }

    void GoToChange(int change);
    void NextChange() { GoToChange(current_ + 1); }
    void PreviousChange() { GoToChange(current_ - 1); }

    // The newest backup of a page; empty when there is none.
    static std::string NewestBackup(const std::string& path);

private:
    // Converts file without writing it: true with changes filled in, or
    // false once the reason it would not change is shown.
    bool ConvertForPreview(const std::string& file, const engine::ConvertOptions& options, int codePage,
                           engine::PageChanges& changes);
    void ShowChanges(std::string_view oldBytes, const engine::EditList& edits, int codePage);
    void ShowReason(const QString& reason);
    void UpdatePosition();

    QLabel* headingLabel_ = nullptr;
    QLabel* reasonLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QPlainTextEdit* oldView_ = nullptr;
    QPlainTextEdit* newView_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* positionLabel_ = nullptr;

    std::vector<core::LineChange> changes_;
    std::vector<int> changeRows_;  // the row of each change in both views
    int current_ = -1;
};
