// What the program sets up before the wizard opens: the CJK dialog font at
// 9 points, Qt's own Chinese texts, the settings names and the icon.
#include "wizard/app_setup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>

#include "support/wizard_driver.h"

namespace {

using AppSetupTest = driver::WizardTest;

TEST_F(AppSetupTest, DialogsUseACjkFontAt9PointsAndQtSpeaksChinese)
{
    wizard::SetUpApplication(*qApp);
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    const QString family = wizard::DialogFontFamily();
    EXPECT_EQ(QApplication::font().family(), family);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC"))) {
        GTEST_SKIP() << "no CJK font installed (scripts/install-deps.sh installs fonts-noto-cjk)";
    }
    EXPECT_EQ(family, QStringLiteral("Noto Sans CJK SC"));
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese));

    // The standard dialogs' texts come from Qt's Chinese translation.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString::fromUtf8("打开(&O)"));
    EXPECT_EQ(QApplication::organizationName(), QStringLiteral("Harnwick"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Orvane Veltrix"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

}  // namespace
