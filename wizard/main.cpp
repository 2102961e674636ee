// The HTML Convertor wizard: one modal wizard, then the program ends.
// "html-convertor PAGE|FOLDER..." starts with those in the list (a file
// manager's "Open with", Explorer's "Send to").
#include <QApplication>
#include <string>
#include <vector>

#include "engine/platform/command_line.h"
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
    // Qt took its own options out of argv; the rest are paths, as bytes.
    std::vector<std::string> paths = platform::CommandLineArguments(argc, argv);
    if (!paths.empty()) paths.erase(paths.begin());
    sheet.AddStartingPaths(paths);
    sheet.exec();
    // The sheet stores the options on its way out, however it ended.
    return sheet.ExitCode();
}
