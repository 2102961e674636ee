#pragma once
// "预览": one page's changes side by side, the page as it is on the left and
// as the conversion makes it on the right, lined up change by change, with
// line numbers in a margin that stays when the text scrolls sideways, the
// changed lines and bytes marked and the current change marked apart, both
// sides scrolling together and buttons that go from change to change. A page
// that would not change is shown with the reason above it. Text is decoded
// in the page's own code page (page_encoding.h). Resizable; its placement is
// remembered like the file list's.
#include <QStringDecoder>
#include <QTextEdit>
#include <string>
#include <string_view>
#include <vector>

#include "core/unified_diff.h"
#include "engine/convert_types.h"
#include "engine/edits.h"
#include "engine/engine.h"
#include "wizard/dialogs/dlg_resizable.h"

class CElidedLabel;
class CPreviewView;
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
    // A converted page against the backup its last run made (as the run's
    // journal names it; without one, none is known): converting the backup
    // in memory again gives the changes.
    void ShowAgainstBackup(const std::string& path, int codePage);

    // Runs the dialog modally (through the seam).
    QDialog::DialogCode Run();

    int ChangeCount() const { return static_cast<int>(changes_.size()); }
    // The line number the margin shows for a row of a side (0: a filler
    // row). The margin paints it; no widget holds it as text.
    int LineNumberOfRow(bool newSide, int row) const;

    void GoToChange(int change);
    void NextChange() { GoToChange(current_ + 1); }
    void PreviousChange() { GoToChange(current_ - 1); }

private:
    // Converts file without writing it: true with changes filled in, or
    // false once the reason it would not change is shown.
    bool ConvertForPreview(const std::string& file, const engine::ConvertOptions& options, int codePage,
                           engine::PageChanges& changes);
    void ShowChanges(std::string_view oldBytes, const engine::EditList& edits, int codePage);
    void ShowReason(const QString& reason);
    void UpdatePosition();

    CElidedLabel* headingLabel_ = nullptr;
    QLabel* reasonLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QLabel* oldHeading_ = nullptr;
    QLabel* newHeading_ = nullptr;
    CPreviewView* oldView_ = nullptr;
    CPreviewView* newView_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QLabel* positionLabel_ = nullptr;

    std::vector<core::LineChange> changes_;
    std::vector<int> changeRows_;    // the row of each change in both views
    std::vector<int> changeRowEnd_;  // one past its last row
    int current_ = -1;
    engine::PageEncoding encoding_;  // of the page shown
    QList<QTextEdit::ExtraSelection> oldLineMarks_, oldByteMarks_, newLineMarks_, newByteMarks_;
};
