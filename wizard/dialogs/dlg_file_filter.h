#pragma once
// Which files of a folder to add: those ending in one of a list of
// extensions, or all; with or without sub-folders. The three settings are
// remembered per user and written only when OK accepts them; an extension
// list that would be refused is never stored.
#include <QDialog>
#include <memory>

namespace Ui {
class DlgFileFilter;
}
class CDlgFileFilter : public QDialog {
    Q_OBJECT

public:
    explicit CDlgFileFilter(QWidget* parent = nullptr);
    ~CDlgFileFilter() override;

    // The choices, valid after OK.
    bool AllFiles() const { return allFiles_; }
    bool Recursive() const { return recursive_; }
    QString FilterText() const { return filterText_; }

public slots:
    void OnOk();

private:
    void UpdateComboState();

    std::unique_ptr<Ui::DlgFileFilter> ui_;
    bool allFiles_;
    bool recursive_;
    QString filterText_;
};
