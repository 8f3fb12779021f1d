#include "CallTestSupport.h"

#include "app/core/CadDefinition.h"

#include <gtest/gtest.h>

// Found by gtest through the record's namespace.
static void PrintTo(const CadDefinition& d, std::ostream* out)
{
    *out << "{" << d.name.toStdString() << ", " << d.type << ", " << d.defaultValue.toStdString() << ", " << d.action
         << "}";
}

namespace {

TEST(CadData, WritesEveryFieldInOnePass)
{
    EXPECT_EQ(formatCadData({{"Account", 1, "none", 3}, {"Queue", 0, "", 5}}),
              "Name=Account:Type=1:Value=none:Action=3;Name=Queue:Type=0:Value=:Action=5;");
    EXPECT_EQ(formatCadData({{"%2%3", -1, "%1%4", 0}, {"", 0, "", 0}}),
              "Name=%2%3:Type=-1:Value=%1%4:Action=0;Name=:Type=0:Value=:Action=0;");
    EXPECT_EQ(formatCadData({}), "");
}

TEST(CadData, ReadsByPositionWithoutFailing)
{
    const struct
    {
        const char* text;
        QVector<CadDefinition> expected;
    } cases[] = {
        {"Name=Account:Type=1:Value=none:Action=3;Name=Queue:Type=0:Value=:Action=5;",
         {{"Account", 1, "none", 3}, {"Queue", 0, "", 5}}},
        {"", {}},
        {";", {}},
        {";;", {}},
        {"abc", {{}}},
        {"Foo=Account:Bar=1:Baz=none:Qux=3;", {{"Account", 1, "none", 3}}},
        // A colon in the default value pushes the action out of place.
        {"Name=Slot:Type=1:Value=10:30:Action=3;", {{"Slot", 1, "10", 0}}},
        {"Name=S:Type=1:Value=a=b:Action=3;", {{"S", 1, "", 3}}},
        // A semicolon splits one field into two; "b" alone sets nothing.
        {"Name=a;b:Type=1;", {{"a", 0, "", 0}, {"", 1, "", 0}}},
        {"Name=A:Value=v:Action=1;", {{"A", 0, "1", 0}}},
        {"Name=A:Type=x:Value=v:Action=3junk;", {{"A", 0, "v", 0}}},
        {"Name= A b :Type= +1 :Value= v :Action= -2 ;", {{" A b ", 1, " v ", -2}}},
        {"Name=A:Type=1:Value=v:Action=3:Extra=9;", {{"A", 1, "v", 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCadData(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(CadData, RoundTripsStorableText)
{
    const QVector<CadDefinition> definitions = {{"Account Id", 1, "n/a, #1 & 50%", 7}, {"Q", 0, "x", 1}};
    EXPECT_EQ(parseCadData(formatCadData(definitions)), definitions);
    EXPECT_TRUE(isStorableCadText("n/a, #1 & 50%"));
    for (const char* text : {"a;b", "10:30", "a=b"})
        EXPECT_FALSE(isStorableCadText(QString::fromLatin1(text))) << text;
}

} // namespace
