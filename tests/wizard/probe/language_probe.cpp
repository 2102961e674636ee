// Starts the wizard as the program does (same setup, same language choice)
// and prints what a user would read first, one text a line, in UTF-8:
// the window title, Back, Next, Cancel, Finish, the settings page's note
// under the language box and Qt's own "&Open" of the file dialog. Any
// question is answered from the script: the probe never waits for a person.
#include <QApplication>
#include <QLabel>
#include <QTextStream>

#include "support/scripted_seam.h"
#include "wizard/app_setup.h"
#include "wizard/sheet.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    seam::test::SetScripted(true);
    wizard::SetUpApplication(app);
    CSheet sheet;
    sheet.show();
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    const auto* note = sheet.page(CSheet::kPageSettings)->findChild<QLabel*>(QStringLiteral("languageNote"));
    out << sheet.windowTitle() << '\n'
        << sheet.buttonText(QWizard::BackButton) << '\n'
        << sheet.buttonText(QWizard::NextButton) << '\n'
        << sheet.buttonText(QWizard::CancelButton) << '\n'
        << sheet.buttonText(QWizard::FinishButton) << '\n'
        << (note ? note->text() : QString()) << '\n'
        << QCoreApplication::translate("QFileDialog", "&Open") << '\n';
    return 0;
}
