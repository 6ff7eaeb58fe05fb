#include "Language.h"
#include "Startup.h"

#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>

// Run once per system locale; EXPECTED_CATALOGUE names the catalogue it must choose, and
// EXPECTED_OK the text of Qt's own OK button in that language.
TEST(LoadLanguage, ChoosesTheCatalogueOfTheSystemCountry)
{
    load_language(qApp);
    const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
    ASSERT_FALSE(translators.isEmpty());
    const QString expected = QString::fromLocal8Bit(std::getenv("EXPECTED_CATALOGUE"));
    EXPECT_EQ(translators[0]->filePath(), expected);
    EXPECT_EQ(Language().text(13), expected == ":/cn.qm" ? "版本检查" : "Version Check");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8(std::getenv("EXPECTED_OK")));
}
