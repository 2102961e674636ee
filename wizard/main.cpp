// The HTML Convertor wizard: one modal wizard, then the program ends.
#include <QApplication>

#include "wizard/app_setup.h"
#include "wizard/recovery_notice.h"
#include "wizard/sheet.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    wizard::SetUpApplication(app);
    // A run stopped in the middle (a crash, a power loss) is put right first.
    wizard::RecoverAtStart();
    CSheet sheet;
    sheet.exec();
    // The sheet stores the options on its way out, however it ended.
    return sheet.ExitCode();
}
