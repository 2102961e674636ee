#include "wizard/pages/page_welcome.h"

#include <QPainter>

#include "ui_page_welcome.h"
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
}

CPageWelcome::~CPageWelcome() = default;

void CPageWelcome::resizeEvent(QResizeEvent* event)
{
    CPropertyPageFixed::resizeEvent(event);
    if (watermark_.isNull() || height() <= 0) return;
    // The picture fills the page's height; its drawing takes the left part
    // (the first kArtWidth of its 648 pixels) and the texts start beside it.
    scaled_ = watermark_.scaledToHeight(height(), Qt::SmoothTransformation);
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
