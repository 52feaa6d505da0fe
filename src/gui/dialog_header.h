#pragma once

#include <QWidget>

class QLabel;

namespace vantrel {

// The band at the top of a dialog: what it edits, in bold, and a line about it below.
class DialogHeader : public QWidget {
    Q_OBJECT

public:
    DialogHeader(const QString& title, const QString& description, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

private:
    QLabel* title_;
    QLabel* description_;
};

}  // namespace vantrel
