// The HTML Convertor wizard: one modal wizard, then the program ends.
#include <QApplication>

#include "wizard/app_setup.h"
#include "wizard/sheet.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    wizard::SetUpApplication(app);
    CSheet sheet;
    sheet.exec();
    return 0;  // the sheet stores the options on its way out, however it ended
}
