#pragma once
// The notice on what cannot be converted; Next only once acknowledged.
#include <memory>

#include "wizard/property_page_fixed.h"

namespace Ui {
class PageImportInfo;
}
class QCheckBox;
class QPlainTextEdit;

class CPageImportInfo : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageImportInfo(QWidget* parent = nullptr);
    ~CPageImportInfo() override;

    void OnInitPage() override;
    void OnSetActive() override;

    QCheckBox* AcknowledgeBox() const;
    QPlainTextEdit* NoticeEdit() const;

private:
    void UpdateButtons();

    std::unique_ptr<Ui::PageImportInfo> ui_;
};
