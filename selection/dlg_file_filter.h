#pragma once
// Which files of a folder to add: those ending in one of a list of
// extensions, or all; with or without sub-folders. The three settings are
// remembered per user and written only when OK accepts them.
#include <QDialog>
#include <memory>

namespace Ui {
class DlgFileFilter;
}
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CDlgFileFilter : public QDialog {
    Q_OBJECT

public:
    explicit CDlgFileFilter(QWidget* parent = nullptr);
    ~CDlgFileFilter() override;

    // The fields, valid after OK.
    int FilterMode() const { return filterMode_; }  // 0 extension list, 1 all files
    int Recursive() const { return recursive_; }
    QString FilterText() const { return filterText_; }

    QRadioButton* ExtensionRadio() const;
    QRadioButton* AllFilesRadio() const;
    QComboBox* FilterCombo() const;
    QCheckBox* RecursiveBox() const;
    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;

public slots:
    void OnOk();

private:
    void UpdateComboState();

    std::unique_ptr<Ui::DlgFileFilter> ui_;
    int filterMode_;
    int recursive_;
    QString filterText_;
};
