#pragma once
// What the program sets up before the wizard opens: the settings names, the
// language (the texts table, the wizard's English translation or Qt's own
// Chinese texts), the CJK dialog font, the icon and the compiled-in pictures.
#include <QStringList>

#include "resources/texts.h"

class QApplication;
class QString;

namespace wizard {

// Makes the pictures of the program available (":/pictures/..."); safe to
// call more than once.
void InitResources();

void SetUpApplication(QApplication& app);

// The language the wizard speaks, decided once at start. preference is the
// stored "Language" value: 1 Chinese, 2 English, anything else automatic,
// which is English when the first of uiLanguages (as
// QLocale::system().uiLanguages() lists them) is not Chinese.
texts::Language ChooseLanguage(const QStringList& uiLanguages, int preference);

// Makes every text follow language: the shared texts table, the wizard's own
// English translation, Qt's English or Chinese texts. Calling it again
// replaces what an earlier call installed.
void ApplyLanguage(texts::Language language);

// The family of the dialog font: the first CJK UI font installed.
QString DialogFontFamily();
// The dialog font for a language: the CJK one for Chinese, the system's
// Latin UI font (Segoe UI, Tahoma, ...) for English.
QString DialogFontFamily(texts::Language language);

}  // namespace wizard
