#pragma once
// The notice on what cannot be converted; Next only once acknowledged (the
// tick is a mandatory field of the page). Back is never offered: the page
// before it is a commit page.
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageImportInfo;
}

class CPageImportInfo : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageImportInfo(WizardState& state, QWidget* parent = nullptr);
    ~CPageImportInfo() override;

private:
    std::unique_ptr<Ui::PageImportInfo> ui_;
};
