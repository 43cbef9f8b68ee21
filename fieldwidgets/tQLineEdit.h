// A line edit that judges its own text with a predicate the owner supplies,
// turns pink while the text is not acceptable and announces every change of
// that verdict, so that the owner can enable or disable what depends on it.
#pragma once

#include <QLineEdit>

#include <functional>

class tQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using tValidator = std::function<bool(const QString&)>;

    explicit tQLineEdit(QWidget* parent = nullptr);

    // Replaces the predicate and judges the current text at once. The
    // predicate must be callable: an empty one is not supported.
    virtual void SetValidator(tValidator validator);
    virtual bool IsValid() const;

signals:
    void ValidStatusChanged(bool isValid);

public slots:
    virtual void OnTextChanged(const QString& text);
    // Emits only on a change of verdict, but repaints in every case: the
    // flag starts false, so a first verdict of "invalid" emits nothing yet
    // still shows the field pink.
    virtual void ShowValidStatus(bool isValid);

private:
    tValidator m_Validator;
    bool m_Valid = false;
};
