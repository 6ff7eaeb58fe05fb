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
    EXPECT_EQ(translators[0]->filePath(), QString::fromLocal8Bit(std::getenv("EXPECTED_CATALOGUE")));
}
