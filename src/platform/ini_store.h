#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vantrel {

// A settings file in INI form that behaves like a registry key: values are strings, a
// sub-key is a group ("Sizes", "Size&Pos/Bar0"), the key's own values are in [General], and
// group and value names are found without regard to case while keeping the spelling they
// were first written with. The order of groups and values is kept, so a saved file reads
// like the one loaded.
//
// Values may hold any character: backslashes, control characters and blanks at either end
// are written as escapes (\\, \n, \r, \t, \xHH) so that each value stays on one line.
class IniStore {
public:
    static constexpr QStringView kGeneral = u"General";

    explicit IniStore(QString path = {});

    // Reads the file. A missing file is an empty store; an unreadable one returns false.
    bool load();
    // Parses INI text (what load() does after reading the file).
    void parse(const QByteArray& text);
    // Writes the file atomically with mode 0600; on failure returns false and sets error().
    bool save();
    QByteArray serialize() const;
    const QString& error() const { return error_; }

    std::optional<QString> value(QStringView group, QStringView key) const;
    void setValue(QStringView group, QStringView key, const QString& value);
    // Returns whether the value existed.
    bool remove(QStringView group, QStringView key);
    // Removes the group and every group below it ("DFS1" also removes "DFS1/Columns").
    void removeGroup(QStringView group);

    QStringList groups() const;
    QStringList keys(QStringView group) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Group {
        QString name;
        QList<Entry> entries;

        const Entry* find(QStringView key) const;
        Entry* find(QStringView key);
    };

    Group* findGroup(QStringView name);
    const Group* findGroup(QStringView name) const;
    Group& group(QStringView name);

    QString path_;
    QString error_;
    QList<Group> groups_;
};

}  // namespace vantrel
