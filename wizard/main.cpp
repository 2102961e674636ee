// The HTML Convertor wizard: one modal wizard, then the program ends.
#include <QApplication>

#include "wizard/app_setup.h"
#include "wizard/sheet.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    wizard::SetUpApplication(app);
    GetSheet()->exec();
    DestroySheet();  // stores the options however the wizard ended
    return 0;
}
