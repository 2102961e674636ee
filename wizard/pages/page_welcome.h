#pragma once
// The first page: a greeting over the watermark picture, no header band.
// While runs that stopped before their end (interrupted, or stopped by the
// user) can still be taken back, it names each with its site folder and
// what it did; "撤销以前的转换(&U)..." lists every run that can be taken back
// and undoes one. There is no way back to this page: it is a commit page.
#include <QPixmap>
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageWelcome;
}
class QLabel;
class QPushButton;

class CPageWelcome : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageWelcome(WizardState& state, QWidget* parent = nullptr);
    ~CPageWelcome() override;

    // Reads the runs again and shows what is to say about them.
    void ShowEarlierRuns();
    // The list of earlier runs that can be taken back.
    void OpenEarlierRuns();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kArtWidth = 194;  // of the picture's 648 pixels

    std::unique_ptr<Ui::PageWelcome> ui_;
    QPixmap watermark_;
    QPixmap scaled_;
    QLabel* stoppedNote_ = nullptr;
    QPushButton* runsButton_ = nullptr;
};
