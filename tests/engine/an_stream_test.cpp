#include "engine/an_stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/download_job.h"
#include "engine/new_stream.h"

namespace vantrel {
namespace {

// Runs a check on the keys of the object while it is being read.
class KeyProbe : public TClass {
public:
    explicit KeyProbe(std::function<void(const TAnStream&)> check = {})
        : check_(std::move(check)) {}
    void Load(TAnStream& stream) override {
        ++loads;
        if (check_) check_(stream);
    }
    int loads = 0;

private:
    std::function<void(const TAnStream&)> check_;
};

class Written : public TClass {
public:
    void Save(TAnStream& stream) const override { stream.WriteInteger("N", 1); }
};

TEST(RecordStream, WritersProduceTheKeyLinesByteForByte) {
    TAnStream stream(TAnStream::Mode::kCreate);
    stream.WriteCount(0);
    stream.WriteObject(Written());
    stream.WriteInteger("I", -5);
    stream.WriteInt64("L", 5000000000);
    stream.WriteText("T", u" a\r\nb ü");
    stream.WriteTextIfNotEmpty("E", u"");
    stream.WriteFlag("F", false);
    stream.WriteDateTime("D", -1.0);
    stream.WriteDateTime("D2", 45000.5);
    EXPECT_EQ(stream.Text(),
              QByteArray("Stream 1.2 File\r\nCount=0\r\n[Object]\r\nType=32767\r\nN=1\r\n"
                         "I=-5\r\nL=5000000000\r\nT= a\x02\x01"
                         "b \xC3\xBC\r\nF=False\r\nD=000000000000F0BF\r\n"
                         "D2=0000000010F9E540\r\n"));

    TAnStream clipboard(TAnStream::Mode::kAppend);
    clipboard.WriteObject(Written());
    EXPECT_EQ(clipboard.Text(), QByteArray("[Object]\r\nType=32767\r\nN=1\r\n"));
}

TEST(RecordStream, KeyReadersFollowTheirForms) {
    TAnStream stream(
        QByteArray("[object]\r\n"
                   "Int= 42 \r\nBad=4x\r\nBig=99999999999\r\nI64= 5000000000\r\n"
                   "Yes= True \r\nLower=true\r\nText=  a b  \r\nCoded=x\x01y\x02z\r\n"
                   "Latin=caf\xE9\r\nUtf=caf\xC3\xA9\r\nDate=0000000010F9E540\r\n"
                   "Short=00000000\r\nEmpty=\r\nInt=7\r\nURLx=no\r\nurl=no\r\n"
                   "URL=http://a/b=c\r\n"));
    KeyProbe probe([](const TAnStream& s) {
        EXPECT_EQ(s.ReadInteger("Int", -1), 42);  // the first line with the key counts
        EXPECT_EQ(s.ReadInteger("Bad", -1), 0);
        EXPECT_EQ(s.ReadInteger("Big", -1), 0);
        EXPECT_EQ(s.ReadInteger("Absent", -1), -1);
        EXPECT_EQ(s.ReadIntegerStrict("Int"), 42);
        EXPECT_EQ(s.ReadIntegerStrict("Bad"), std::nullopt);
        EXPECT_EQ(s.ReadIntegerStrict("Empty"), std::nullopt);
        EXPECT_EQ(s.ReadIntegerStrict("Absent"), std::nullopt);
        EXPECT_EQ(s.ReadInt64("I64", -1), 5000000000);
        EXPECT_EQ(s.ReadInt64("Bad", -1), 0);
        EXPECT_EQ(s.ReadInt64("Absent", -1), -1);
        EXPECT_TRUE(s.ReadFlag("Yes", false));
        EXPECT_FALSE(s.ReadFlag("Lower", true));
        EXPECT_TRUE(s.ReadFlag("Absent", true));
        EXPECT_EQ(s.ReadText("Text"), "  a b  ");
        EXPECT_EQ(s.ReadText("Coded"), "x\ny\rz");
        EXPECT_EQ(s.ReadRawText("Coded"), "x\x01y\x02z");
        EXPECT_EQ(s.ReadText("Latin"), u"café");
        EXPECT_EQ(s.ReadText("Utf"), u"café");
        EXPECT_EQ(s.ReadText("Empty", "x"), "");
        EXPECT_EQ(s.ReadText("Absent", "x"), "x");
        EXPECT_EQ(s.ReadText("URL"), "http://a/b=c");  // neither "URLx" nor "url"
        EXPECT_EQ(s.ReadDateTime("Date", -1, -2), 45000.5);
        EXPECT_EQ(s.ReadDateTime("Short", -1, -2), -2);
        EXPECT_EQ(s.ReadDateTime("Absent", -1, -2), -1);
        EXPECT_TRUE(s.Has("Empty"));
        EXPECT_FALSE(s.Has("Absent"));
    });
    ASSERT_TRUE(stream.ReadObject(probe));
    EXPECT_EQ(probe.loads, 1);
    EXPECT_FALSE(stream.ReadObject(probe));
}

TEST(RecordStream, HeadAndObjectBoundaries) {
    // The head ends at the first "[object]" line in any case, quoted or not; quoted reading
    // strips blanks and '>' from every line, while the list files end an object only at an
    // exact "[Object]".
    const QByteArray text =
        "Stream 1.2 File\r\nCount=0\r\n > [OBJECT]\r\nA=1\r\n>>[object]\r\n"
        "A=2\n[Object]\r\nA=3";
    TAnStream quoted(text);
    std::vector<int> values;
    KeyProbe probe([&](const TAnStream& s) { values.push_back(s.ReadInteger("A", 0)); });
    while (quoted.ReadObject(probe)) {
    }
    EXPECT_EQ(values, std::vector<int>({1, 2, 3}));
    EXPECT_TRUE(quoted.Eof());

    TNewStream exact(text);
    values.clear();
    exact.SetFactory(0, [&] {
        return std::make_unique<KeyProbe>(
            [&](const TAnStream& s) { values.push_back(s.ReadInteger("A", 0)); });
    });
    while (!exact.Eof())
        exact.ReadObject();
    EXPECT_EQ(values, std::vector<int>({1, 3}));  // ">>[object]" is an ordinary line

    EXPECT_TRUE(TAnStream(QByteArray("Stream 1.2 File\r\nCount=0\r\n")).Eof());
    EXPECT_TRUE(TAnStream(QByteArray()).Eof());
}

TEST(RecordStream, AnObjectKeepsAtMostItsFirst3000Lines) {
    QByteArray text = "[Object]\r\n";
    for (int i = 1; i <= TAnStream::kMaxObjectLines; ++i)
        text += "F" + QByteArray::number(i) + "=1\r\n";
    text += "Late=1\r\n[Object]\r\nNext=1\r\n";
    TAnStream stream(text);
    std::vector<QStringList> seen;
    KeyProbe probe([&](const TAnStream& s) {
        QStringList keys;
        for (const char* key : {"F1", "F3000", "Late", "Next"})
            if (s.Has(key)) keys << key;
        seen.push_back(keys);
    });
    while (stream.ReadObject(probe)) {
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], QStringList({"F1", "F3000"}));
    EXPECT_EQ(seen[1], QStringList({"Next"}));  // the surplus line did not spill over
}

TEST(RecordStream, TypeNumbersMapToClasses) {
    TNewStream writer(TAnStream::Mode::kAppend);
    TDClass job;
    job.UniID = 3;
    writer.WriteObject(job);
    writer.WriteObject(Written());
    EXPECT_TRUE(writer.Text().startsWith("[Object]\r\nType=0\r\nURL="));
    EXPECT_TRUE(writer.Text().contains("[Object]\r\nType=32767\r\nN=1\r\n"));

    TNewStream reader(
        "[Object]\r\nType=7\r\nUniID=1\r\n[Object]\r\nType=65535\r\n"
        "[Object]\r\nType=1\r\n[Object]\r\nType=32767\r\nUniID=4\r\n"
        "[Object]\r\nType= 0 \r\nUniID=x\r\n");
    struct Seen {
        int type;
        bool object;
        bool job;
        bool error;
    };
    std::vector<Seen> seen;
    while (!reader.Eof()) {
        std::unique_ptr<TClass> object = reader.ReadObject();
        seen.push_back({reader.ObjectType(), object != nullptr,
                        dynamic_cast<TDClass*>(object.get()) != nullptr,
                        !reader.ObjectError().isEmpty()});
    }
    ASSERT_EQ(seen.size(), 5u);
    const Seen expected[] = {{7, false, false, true},
                             {65535, true, false, false},
                             {1, false, false, true},  // no category class registered here
                             {32767, true, true, false},
                             {0, false, false, true}};  // UniID not a number
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].object, expected[i].object) << i;
        EXPECT_EQ(seen[i].job, expected[i].job) << i;
        EXPECT_EQ(seen[i].error, expected[i].error) << i;
    }
}

}  // namespace
}  // namespace vantrel
