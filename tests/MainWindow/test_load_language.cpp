#include "Language.h"
#include "Startup.h"

#include <QApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>

// Run once per system locale; EXPECTED_CATALOGUE names the catalogue it must choose.
TEST(LoadLanguage, ChoosesTheCatalogueOfTheSystemCountry)
{
    load_language(qApp);
    const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
    ASSERT_EQ(translators.size(), 1);
    const QString expected = QString::fromLocal8Bit(std::getenv("EXPECTED_CATALOGUE"));
    EXPECT_EQ(translators[0]->filePath(), expected);
    EXPECT_EQ(Language().text(13), expected == ":/cn.qm" ? "版本检查" : "Version Check");
}
