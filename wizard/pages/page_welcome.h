#pragma once
// The first page: a greeting over the watermark picture, no header band.
// There is no way back to it: it is a commit page.
#include <QPixmap>
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageWelcome;
}

class CPageWelcome : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageWelcome(WizardState& state, QWidget* parent = nullptr);
    ~CPageWelcome() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kArtWidth = 194;  // of the picture's 648 pixels

    std::unique_ptr<Ui::PageWelcome> ui_;
    QPixmap watermark_;
    QPixmap scaled_;
};
