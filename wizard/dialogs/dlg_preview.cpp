#include "wizard/dialogs/dlg_preview.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "core/recovery.h"
#include "core/run_journal.h"
#include "engine/engine.h"
#include "engine/file_error.h"
#include "engine/page_encoding.h"
#include "engine/platform/code_page.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"

namespace {

// Keeps the engine's file errors for the reason line.
class ErrorTexts final : public engine::FileErrorSink {
public:
    void ReportFileError(engine::FileErrorKind kind, const std::string& path) override
    {
        texts_.append(QString::fromStdString(texts::FileErrorMessage(kind, platform::DisplayPath(path), {})));
    }
    void ReportDamagedPage(engine::FileErrorKind kind, const std::string& path,
                           const std::string& backupPath) override
    {
        texts_.append(QString::fromStdString(
            texts::FileErrorMessage(kind, platform::DisplayPath(path), platform::DisplayPath(backupPath))));
    }
    QString Joined() const { return texts_.join(QLatin1Char('\n')); }

private:
    QStringList texts_;
};

// A page's bytes in its code page (the locale's for 0), decoded by the
// system: Qt's own decoders for GBK or Big5 need ICU, which a Qt build may lack.
QString DecodedText(int codePage, std::string_view bytes)
{
    std::string text;
    platform::DecodeCodePage(codePage, bytes, text);
    return QString::fromStdString(text);
}

// The colours of the current change, over those of the other changes.
const QColor kCurrentOld(0xff, 0xc4, 0xc4);
const QColor kCurrentNew(0xb8, 0xf0, 0xb8);
const QColor kCurrentGutter(0x33, 0x66, 0xcc);

}  // namespace

// A side of the preview: the rows of text, and in a margin of their own the
// line numbers, which stay in place when the text scrolls sideways; the rows
// of the current change get a bar and an arrow there.
class CPreviewView final : public QPlainTextEdit {
public:
    explicit CPreviewView(QWidget* parent) : QPlainTextEdit(parent), gutter_(new Margin(this))
    {
        gutter_->setObjectName(QStringLiteral("lineNumbers"));
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy != 0)
                gutter_->scroll(0, dy);
            else
                gutter_->update(0, rect.y(), gutter_->width(), rect.height());
        });
    }

    // numbers: the line of each row from 1, 0 for a filler row.
    void SetLineNumbers(std::vector<int> numbers)
    {
        numbers_ = std::move(numbers);
        const int most = numbers_.empty() ? 1 : *std::max_element(numbers_.begin(), numbers_.end());
        digits_ = static_cast<int>(QString::number(std::max(1, most)).size());
        setViewportMargins(GutterWidth(), 0, 0, 0);
        LayOutGutter();
        gutter_->update();
    }
    // Rows [from, to) are the current change.
    void SetCurrentRows(int from, int to)
    {
        currentFrom_ = from;
        currentTo_ = to;
        gutter_->update();
    }
    int LineNumberOfRow(int row) const
    {
        return row >= 0 && row < static_cast<int>(numbers_.size()) ? numbers_[static_cast<std::size_t>(row)]
                                                                   : 0;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        LayOutGutter();
    }

private:
    class Margin final : public QWidget {
    public:
        explicit Margin(CPreviewView* view) : QWidget(view), view_(view) {}

    protected:
        void paintEvent(QPaintEvent* event) override { view_->PaintGutter(*event); }

    private:
        CPreviewView* view_;
    };

    int GutterWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('9')) * (digits_ + 2) + 8; }
    void LayOutGutter()
    {
        const QRect area = contentsRect();
        gutter_->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
    }

    void PaintGutter(const QPaintEvent& event)
    {
        QPainter painter(gutter_);
        painter.fillRect(event.rect(), QColor(0xf2, 0xf2, 0xf2));
        painter.setFont(font());
        const int width = gutter_->width();
        const int arrow = fontMetrics().horizontalAdvance(QLatin1Char('9')) + 4;
        QTextBlock block = firstVisibleBlock();
        qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
        while (block.isValid() && top <= event.rect().bottom()) {
            const qreal height = blockBoundingRect(block).height();
            const int row = block.blockNumber();
            const QRect line(0, qRound(top), width, qRound(height));
            if (row >= currentFrom_ && row < currentTo_) {
                painter.fillRect(QRect(0, line.top(), 3, line.height()), kCurrentGutter);
                if (row == currentFrom_) {
                    painter.setPen(kCurrentGutter);
                    painter.drawText(QRect(3, line.top(), arrow, line.height()), Qt::AlignCenter,
                                     QStringLiteral("\u25B6"));
                }
            }
            if (const int number = LineNumberOfRow(row); number > 0) {
                painter.setPen(QColor(0x70, 0x70, 0x70));
                painter.drawText(line.adjusted(arrow, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(number));
            }
            top += height;
            block = block.next();
        }
    }

    Margin* gutter_;
    std::vector<int> numbers_;
    int digits_ = 1;
    int currentFrom_ = -1;
    int currentTo_ = -1;
};

// A label for a long name: cut in the middle with "…" to the width it has,
// the whole name in its tooltip.
class CElidedLabel final : public QLabel {
public:
    explicit CElidedLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(1);
    }
    void SetFullText(const QString& text)
    {
        full_ = text;
        setToolTip(text);
        Elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide()
    {
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(1, contentsRect().width())));
    }

    QString full_;
};

namespace {

// The lines of a text: where each starts, and one more entry for the end.
std::vector<std::size_t> LineStarts(std::string_view text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        if (at + 1 < text.size()) starts.push_back(at + 1);
    starts.push_back(text.size());
    return starts;
}

// One side of the view: its rows as text and the marks to lay on them.
class Side {
public:
    Side(std::string_view bytes, int codePage)
        : bytes_(bytes), starts_(LineStarts(bytes)), codePage_(codePage)
    {
    }

    std::size_t Lines() const { return bytes_.empty() ? 0 : starts_.size() - 1; }

    // Adds line (from 0) as the next row; a changed line is marked.
    void AddLine(std::size_t line, bool changed)
    {
        rowOfLine_.resize(std::max(rowOfLine_.size(), line + 1), -1);
        rowOfLine_[line] = rows_;
        text_ += Decoded(line, 0, LineBytes(line).size()) + QLatin1Char('\n');
        numbers_.push_back(static_cast<int>(line) + 1);
        if (changed) changedRows_.push_back(rows_);
        ++rows_;
    }
    // A row that stands for no line, to keep both sides lined up.
    void AddFiller()
    {
        text_ += QLatin1Char('\n');
        numbers_.push_back(0);
        fillerRows_.push_back(rows_);
        ++rows_;
    }
    int Rows() const { return rows_; }

    // The bytes [from, to) of the text, marked line by line.
    void MarkBytes(std::size_t from, std::size_t to)
    {
        if (from >= to) return;
        for (std::size_t line = LineOf(from); line < Lines() && starts_[line] < to; ++line) {
            const std::size_t lineEnd = starts_[line] + LineBytes(line).size();
            const std::size_t a = std::max(from, starts_[line]) - starts_[line];
            const std::size_t b = std::min(to, lineEnd) - starts_[line];
            if (a < b) spans_.push_back({line, a, b});
        }
    }

    // Puts the rows into view; lineMarks and byteMarks get the marks of the
    // changed lines and of the changed bytes, to be laid on with the mark of
    // the current change between them.
    void Fill(CPreviewView& view, const QColor& lineColor, const QColor& byteColor,
              QList<QTextEdit::ExtraSelection>& lineMarks, QList<QTextEdit::ExtraSelection>& byteMarks) const
    {
        view.setPlainText(text_);
        view.SetLineNumbers(numbers_);
        lineMarks.clear();
        byteMarks.clear();
        const auto rowCursor = [&](int row) { return QTextCursor(view.document()->findBlockByNumber(row)); };
        for (const int row : changedRows_) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = rowCursor(row);
            mark.format.setBackground(lineColor);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            lineMarks.append(mark);
        }
        for (const int row : fillerRows_) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = rowCursor(row);
            mark.format.setBackground(QColor(0xf0, 0xf0, 0xf0));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            lineMarks.append(mark);
        }
        for (const Span& span : spans_) {
            if (span.line >= rowOfLine_.size() || rowOfLine_[span.line] < 0) continue;
            QTextCursor cursor = rowCursor(rowOfLine_[span.line]);
            const int a = static_cast<int>(Decoded(span.line, 0, span.from).size());
            const int b = static_cast<int>(Decoded(span.line, 0, span.to).size());
            cursor.setPosition(cursor.block().position() + a);
            cursor.setPosition(cursor.block().position() + b, QTextCursor::KeepAnchor);
            QTextEdit::ExtraSelection mark;
            mark.cursor = cursor;
            mark.format.setBackground(byteColor);
            byteMarks.append(mark);
        }
        view.setExtraSelections(lineMarks + byteMarks);
    }

private:
    struct Span {
        std::size_t line, from, to;  // bytes of the line
    };

    // A line's bytes without its line break.
    std::string_view LineBytes(std::size_t line) const
    {
        std::string_view bytes = bytes_.substr(starts_[line], starts_[line + 1] - starts_[line]);
        if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
        if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        return bytes;
    }

    std::size_t LineOf(std::size_t offset) const
    {
        const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, offset);
        return static_cast<std::size_t>(it - starts_.begin()) - 1;
    }

    QString Decoded(std::size_t line, std::size_t from, std::size_t to) const
    {
        const std::string_view bytes = LineBytes(line).substr(0, to).substr(from);
        QString text = DecodedText(codePage_, bytes);
        // A NUL would end the line on screen; bytes behind one are kept, so shown.
        text.replace(QChar(0), QChar(0x2400));
        return text;
    }

    std::string_view bytes_;
    std::vector<std::size_t> starts_;
    int codePage_;
    QString text_;
    int rows_ = 0;
    std::vector<int> numbers_;
    std::vector<int> rowOfLine_;
    std::vector<int> changedRows_;
    std::vector<int> fillerRows_;
    std::vector<Span> spans_;
};

}  // namespace

CDlgPreview::CDlgPreview(QWidget* parent) : CDlgResizable(parent)
{
    setWindowTitle(tr("预览"));
    auto* layout = new QGridLayout(this);
    headingLabel_ = new CElidedLabel(this);
    headingLabel_->setObjectName(QStringLiteral("headingLabel"));
    layout->addWidget(headingLabel_, 0, 0, 1, 2);
    // Why a page would not change, and notes, above the text they are about.
    reasonLabel_ = new QLabel(this);
    reasonLabel_->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel_->setWordWrap(true);
    reasonLabel_->setTextFormat(Qt::PlainText);
    reasonLabel_->hide();
    layout->addWidget(reasonLabel_, 1, 0, 1, 2);
    noteLabel_ = new QLabel(this);
    noteLabel_->setObjectName(QStringLiteral("noteLabel"));
    noteLabel_->setWordWrap(true);
    noteLabel_->setTextFormat(Qt::PlainText);
    noteLabel_->hide();
    layout->addWidget(noteLabel_, 2, 0, 1, 2);
    oldHeading_ = new QLabel(tr("原来的页面"), this);
    newHeading_ = new QLabel(tr("转换后的页面"), this);
    oldHeading_->setObjectName(QStringLiteral("oldHeading"));
    newHeading_->setObjectName(QStringLiteral("newHeading"));
    layout->addWidget(oldHeading_, 3, 0);
    layout->addWidget(newHeading_, 3, 1);
    for (CPreviewView** view : {&oldView_, &newView_}) {
        *view = new CPreviewView(this);
        (*view)->setObjectName(view == &oldView_ ? QStringLiteral("oldView") : QStringLiteral("newView"));
        (*view)->setReadOnly(true);
        (*view)->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The system's own fixed-width font ("monospace" names none on
        // Windows); where the platform names none (offscreen), fontconfig's.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (const QFontMetrics metrics(font);
            metrics.horizontalAdvance(QLatin1Char('i')) != metrics.horizontalAdvance(QLatin1Char('M'))) {
            font.setStyleHint(QFont::Monospace);
            font.setFamily(QStringLiteral("monospace"));
        }
        font.setPointSize((*view)->font().pointSize());
        (*view)->setFont(font);
    }
    layout->addWidget(oldView_, 4, 0);
    layout->addWidget(newView_, 4, 1);
    // Each pane is named by its heading.
    oldView_->setAccessibleName(oldHeading_->text());
    newView_->setAccessibleName(newHeading_->text());

    auto* buttons = new QHBoxLayout;
    previousButton_ = new QPushButton(tr("上一处改动(&R)"), this);
    previousButton_->setObjectName(QStringLiteral("previousButton"));
    nextButton_ = new QPushButton(tr("下一处改动(&N)"), this);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName(QStringLiteral("positionLabel"));
    closeButton_ = new QPushButton(tr("关闭(&C)"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setDefault(true);
    buttons->addWidget(previousButton_);
    buttons->addWidget(nextButton_);
    buttons->addWidget(positionLabel_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons, 5, 0, 1, 2);
    layout->setRowStretch(4, 1);

    connect(previousButton_, &QPushButton::clicked, this, &CDlgPreview::PreviousChange);
    connect(nextButton_, &QPushButton::clicked, this, &CDlgPreview::NextChange);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Both sides hold the same rows: they scroll as one.
    const auto follow = [](QScrollBar* from, QScrollBar* to) {
        connect(from, &QScrollBar::valueChanged, to, &QScrollBar::setValue);
    };
    follow(oldView_->verticalScrollBar(), newView_->verticalScrollBar());
    follow(newView_->verticalScrollBar(), oldView_->verticalScrollBar());
    follow(oldView_->horizontalScrollBar(), newView_->horizontalScrollBar());
    follow(newView_->horizontalScrollBar(), oldView_->horizontalScrollBar());

    resize(900, 600);
    InitResizable();
    setMinimumSize(480, 320);
    PersistPlacement(prefs::Key::PreviewPosition);
    UpdatePosition();
}

CDlgPreview::~CDlgPreview() = default;

int CDlgPreview::LineNumberOfRow(bool newSide, int row) const
{
    return (newSide ? newView_ : oldView_)->LineNumberOfRow(row);
}

void CDlgPreview::ShowConversion(const std::string& path, const engine::ConvertOptions& options, int codePage)
{
    headingLabel_->SetFullText(wizard::DisplayText(path));
    engine::PageChanges changes;
    if (ConvertForPreview(path, options, codePage, changes))
        ShowChanges(changes.oldBytes, changes.edits, encoding_.codePage);
}

bool CDlgPreview::ConvertForPreview(const std::string& file, const engine::ConvertOptions& options,
                                    int codePage, engine::PageChanges& changes)
{
    ErrorTexts errors;
    engine::EngineContext context;
    context.errors = &errors;
    context.codePage = codePage;
    context.changes = &changes;
    encoding_ = {};
    context.encoding = &encoding_;
    engine::DeclineReason decline = engine::DeclineReason::None;
    context.decline = &decline;
    std::string supportFolder;
    const engine::ConvertResult result = engine::ConvertPage(file, options, supportFolder, context);
    if (result == engine::ConvertResult::Converted) return true;
    QString reason = tr("这个页面不会被改动: %1").arg(QString::fromUtf8(texts::StatusText(result, decline)));
    if (decline == engine::DeclineReason::ScriptWouldBreak)
        reason +=
            QLatin1Char('\n') + QString::fromUtf8(texts::Text(texts::TextId::ScriptWouldBreakExplained));
    const QString details = errors.Joined();
    // The page itself below the reason, when it can be read.
    std::string bytes;
    if (core::ReadFileBytes(file, bytes) == 0) {
        const std::string_view view(bytes);
        if (encoding_.source == engine::CodePageSource::None)
            encoding_ = engine::ChoosePageEncoding(codePage, view);
        ShowChanges(view, {}, encoding_.codePage);
    }
    ShowReason(details.isEmpty() ? reason : reason + QLatin1Char('\n') + details);
    return false;
}

void CDlgPreview::ShowAgainstBackup(const std::string& path, int codePage)
{
    // The backup the page's last run made, as its journal names it: a
    // ".bak" beside the page that no run recorded may hold anything.
    const std::string backup = core::PageBackup(path);
    oldHeading_->setText(tr("备份"));
    newHeading_->setText(tr("现在的页面"));
    oldView_->setAccessibleName(oldHeading_->text());
    newView_->setAccessibleName(newHeading_->text());
    if (backup.empty()) {
        headingLabel_->SetFullText(wizard::DisplayText(path));
        ShowReason(tr("没有找到 %1 的备份。").arg(wizard::DisplayText(path)));
        return;
    }
    headingLabel_->SetFullText(tr("与备份 %1 比较").arg(wizard::DisplayText(backup)));
    engine::PageChanges changes;
    engine::ConvertOptions options;
    options.skipReadOnly = 0;  // a backup keeps the page's mode; nothing is written anyway
    if (!ConvertForPreview(backup, options, codePage, changes)) return;
    ShowChanges(changes.oldBytes, changes.edits, encoding_.codePage);
    // What the page holds now should be what the conversion wrote.
    std::string now;
    const bool same =
        core::ReadFileBytes(path, now) == 0 && now == engine::ApplyEdits(changes.oldBytes, changes.edits);
    if (!same) {
        noteLabel_->setText(tr("注意: 页面在转换后又被改动过，右边是转换写下的内容。"));
        noteLabel_->show();
    }
}

QDialog::DialogCode CDlgPreview::Run()
{
    return seam::RunModal(*this);
}

void CDlgPreview::ShowReason(const QString& reason)
{
    changes_.clear();
    changeRows_.clear();
    current_ = -1;
    reasonLabel_->setText(reason);
    reasonLabel_->show();
    UpdatePosition();
}

void CDlgPreview::ShowChanges(std::string_view oldBytes, const engine::EditList& edits, int codePage)
{
    const std::string newBytes = engine::ApplyEdits(oldBytes, edits);
    // A run of changed lines with no unchanged line between is one change
    // to the reader.
    changes_.clear();
    for (const core::LineChange& change : core::ChangedLines(oldBytes, newBytes, edits)) {
        if (!changes_.empty() && changes_.back().oldEnd == change.oldFirst) {
            changes_.back().oldEnd = change.oldEnd;
            changes_.back().newEnd = change.newEnd;
        } else {
            changes_.push_back(change);
        }
    }
    changeRows_.clear();
    reasonLabel_->hide();

    Side left(oldBytes, codePage);
    Side right(newBytes, codePage);
    std::size_t oldLine = 0;
    std::size_t newLine = 0;
    for (const core::LineChange& change : changes_) {
        for (; oldLine < change.oldFirst; ++oldLine, ++newLine) {
            left.AddLine(oldLine, false);
            right.AddLine(newLine, false);
        }
        changeRows_.push_back(left.Rows());
        for (std::size_t l = change.oldFirst; l < change.oldEnd; ++l) left.AddLine(l, true);
        for (std::size_t l = change.newFirst; l < change.newEnd; ++l) right.AddLine(l, true);
        while (left.Rows() < right.Rows()) left.AddFiller();
        while (right.Rows() < left.Rows()) right.AddFiller();
        oldLine = change.oldEnd;
        newLine = change.newEnd;
    }
    changeRowEnd_.clear();
    for (std::size_t c = 0; c < changes_.size(); ++c) {
        const std::size_t rows =
            std::max(changes_[c].oldEnd - changes_[c].oldFirst, changes_[c].newEnd - changes_[c].newFirst);
        changeRowEnd_.push_back(changeRows_[c] + static_cast<int>(rows));
    }
    for (; oldLine < left.Lines(); ++oldLine, ++newLine) {
        left.AddLine(oldLine, false);
        right.AddLine(newLine, false);
    }
    // The exact bytes each edit takes out and puts in.
    long long delta = 0;  // new offset minus old, in front of the edit
    for (const engine::Edit& edit : edits) {
        left.MarkBytes(edit.offset, edit.offset + edit.length);
        const std::size_t at = static_cast<std::size_t>(static_cast<long long>(edit.offset) + delta);
        right.MarkBytes(at, at + edit.text.size());
        delta += static_cast<long long>(edit.text.size()) - static_cast<long long>(edit.length);
    }
    left.Fill(*oldView_, QColor(0xff, 0xe6, 0xe6), QColor(0xff, 0x99, 0x99), oldLineMarks_, oldByteMarks_);
    right.Fill(*newView_, QColor(0xe6, 0xff, 0xe6), QColor(0x88, 0xe0, 0x88), newLineMarks_, newByteMarks_);
    current_ = -1;
    GoToChange(0);
}

void CDlgPreview::GoToChange(int change)
{
    if (change < 0 || change >= ChangeCount()) {
        UpdatePosition();
        return;
    }
    current_ = change;
    const int row = changeRows_[static_cast<std::size_t>(change)];
    const int end = changeRowEnd_[static_cast<std::size_t>(change)];
    // The current change stands out from the others: a stronger colour over
    // its rows (under the marks of its bytes) and a bar in the margin.
    const auto mark = [&](CPreviewView* view, const QColor& color,
                          const QList<QTextEdit::ExtraSelection>& lines,
                          const QList<QTextEdit::ExtraSelection>& bytes) {
        QList<QTextEdit::ExtraSelection> current;
        for (int r = row; r < end; ++r) {
            QTextEdit::ExtraSelection selection;
            selection.cursor = QTextCursor(view->document()->findBlockByNumber(r));
            selection.format.setBackground(color);
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
            current.append(selection);
        }
        view->setExtraSelections(lines + current + bytes);
        view->SetCurrentRows(row, end);
        view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(row)));
    };
    mark(oldView_, kCurrentOld, oldLineMarks_, oldByteMarks_);
    mark(newView_, kCurrentNew, newLineMarks_, newByteMarks_);
    // The change a few rows from the top, with its context above it.
    oldView_->verticalScrollBar()->setValue(std::max(0, row - 3));
    UpdatePosition();
}

void CDlgPreview::UpdatePosition()
{
    const bool any = ChangeCount() > 0;
    previousButton_->setEnabled(any && current_ > 0);
    nextButton_->setEnabled(any && current_ + 1 < ChangeCount());
    positionLabel_->setText(any ? tr("第 %1 处改动，共 %2 处").arg(current_ + 1).arg(ChangeCount())
                                : QString());
}
