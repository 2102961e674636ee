/*
 * Draws the welcome page with a watermark scaled to the page's height. Above the continue text it
 * adds a note on earlier runs that stopped and a button that opens the list of undoable runs.
 * ShowEarlierRuns builds the note from the undoable runs plus the run the preferences record as
 * quit, and clears that record once the quit run has been named. It runs at construction and again
 * after the runs dialog closes. resizeEvent rescales the picture and reserves room for its
 * drawing, and paintEvent then draws it.
 */
#include "wizard/pages/page_welcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/recovery.h"

#include "ui_page_welcome.h"
#include "wizard/dialogs/dlg_runs.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/widgets/static_label.h"

CPageWelcome::CPageWelcome(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, std::nullopt, parent),
      ui_(std::make_unique<Ui::PageWelcome>()),
      watermark_(QStringLiteral(":/pictures/watermark.png"))
{
    ui_->setupUi(this);
    ui_->titleLabel->SetPointSize(14);
    ui_->titleLabel->SetBold(true);
    setCommitPage(true);

    stoppedNote_ = new QLabel(this);
    stoppedNote_->setObjectName(QStringLiteral("stoppedNote"));
    stoppedNote_->setWordWrap(true);
    stoppedNote_->setTextFormat(Qt::PlainText);
    stoppedNote_->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    runsButton_ = new QPushButton(tr("撤销以前的转换(&U)..."), this);
    runsButton_->setObjectName(QStringLiteral("earlierRunsButton"));
    runsButton_->setAutoDefault(false);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(runsButton_);
    buttonRow->addStretch(1);
    // The note, the button row and an 8-pixel gap go in that order right above the continue label.
    const int at = ui_->textLayout->indexOf(ui_->continueLabel);
    ui_->textLayout->insertWidget(at, stoppedNote_);
    ui_->textLayout->insertLayout(at + 1, buttonRow);
    ui_->textLayout->insertSpacing(at + 2, 8);
    connect(runsButton_, &QPushButton::clicked, this, &CPageWelcome::OpenEarlierRuns);
    ShowEarlierRuns();
}

void CPageWelcome::ShowEarlierRuns()
{
    const std::vector<core::RunSummary> runs = wizard::UndoableRuns();
    const std::string quitRun = prefs::ReadString(prefs::Key::QuitRun).toStdString();
    QStringList lines;
    bool quitRunListed = false;
    for (const core::RunSummary& run : runs) {
        const bool quit = run.id == quitRun;
        // Only runs that ended abnormally, or the one the user stopped, are named; the other
        // undoable runs are reached through the button.
        if (run.state != core::RunState::Recovered && !quit) continue;
        quitRunListed = quitRunListed || quit;
        const QString how = quit ? tr("被你停止了") : tr("没有正常结束");
        lines << tr("%1 开始的转换%2。网站文件夹: %3；已转换 %4 个页面。它可以撤销。")
                     .arg(CDlgRuns::StartText(run), how, wizard::DisplayText(run.totals.folder))
                     .arg(run.totals.converted);
    }
    // A stopped run that cannot be taken back is mentioned once, at the next start.
    if (!quitRun.empty() && !quitRunListed) {
        // The stopped run is not among the undoable ones; it is named only while some of its
        // converted pages have not been undone.
        for (const core::RunSummary& run : core::ListRuns())
            if (run.id == quitRun && run.totals.converted > run.totals.undone)
                lines << tr("%1 开始的转换被你停止了。网站文件夹: %2；已转换 %3 个页面。它没有备份，不能撤销。")
                             .arg(CDlgRuns::StartText(run), wizard::DisplayText(run.totals.folder))
                             .arg(run.totals.converted);
        // Cleared only here, where the quit run was not listed as undoable, so the next start no
        // longer names it.
        prefs::WriteString(prefs::Key::QuitRun, QString());
    }
    // The page has room for two; the list of earlier runs has them all.
    constexpr int kNamed = 2;
    // Example: four lines keep the first two and add a line saying 2 more.
    if (lines.size() > kNamed) {
        const qsizetype more = lines.size() - kNamed;
        lines.resize(kNamed);
        lines << tr("还有 %1 个停止的转换，见“撤销以前的转换”。").arg(more);
    }
    stoppedNote_->setText(lines.join(QLatin1Char('\n')));
    stoppedNote_->setVisible(!lines.isEmpty());
    runsButton_->setVisible(!runs.empty());
}

void CPageWelcome::OpenEarlierRuns()
{
    CDlgRuns dialog(window());
    seam::RunModal(dialog);
    ShowEarlierRuns();
}

CPageWelcome::~CPageWelcome() = default;

void CPageWelcome::resizeEvent(QResizeEvent* event)
{
    CPropertyPageFixed::resizeEvent(event);
    if (watermark_.isNull() || height() <= 0) return;
    // The picture fills the page's height; its drawing takes the left part
    // (the first kArtWidth of its 648 pixels) and the texts start beside it.
    scaled_ = watermark_.scaledToHeight(height(), Qt::SmoothTransformation);
    // Keeps the art's share of the original width. Example: a picture scaled to half its width
    // reserves half of kArtWidth.
    const int artWidth = scaled_.width() * kArtWidth / watermark_.width();
    ui_->watermarkSpace->changeSize(artWidth, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    ui_->outerLayout->invalidate();
}

void CPageWelcome::paintEvent(QPaintEvent* event)
{
    CPropertyPageFixed::paintEvent(event);
    if (scaled_.isNull()) return;
    QPainter painter(this);
    // The picture's right part is plain page colour: it runs on to any width.
    painter.fillRect(rect(), scaled_.toImage().pixelColor(scaled_.width() - 1, scaled_.height() / 2));
    painter.drawPixmap(QPoint(0, 0), scaled_);
}
