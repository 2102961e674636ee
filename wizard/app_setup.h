#pragma once
// What the program sets up before the wizard opens: the settings names, Qt's
// own Chinese texts for standard dialogs, the CJK dialog font, the icon and
// the compiled-in pictures.
class QApplication;
class QString;

namespace wizard {

// Makes the pictures of the program available (":/pictures/..."); safe to
// call more than once.
void InitResources();

void SetUpApplication(QApplication& app);

// The family of the dialog font: the first CJK UI font installed.
QString DialogFontFamily();

}  // namespace wizard
