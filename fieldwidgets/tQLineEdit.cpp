/*
 * Runs a validator on the text whenever it changes and shows the verdict as the background colour.
 */
#include "fieldwidgets/tQLineEdit.h"

#include <utility>

tQLineEdit::tQLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The pink background of an invalid text needs the widget to paint it.
    setAutoFillBackground(true);
    connect(this, &QLineEdit::textChanged, this, &tQLineEdit::OnTextChanged);
}

void tQLineEdit::SetValidator(tValidator validator)
{
    m_Validator = std::move(validator);
    // Judges the text already present, without waiting for an edit.
    ShowValidStatus(m_Validator(text()));
}

bool tQLineEdit::IsValid() const
{
    return m_Valid;
}

void tQLineEdit::OnTextChanged(const QString& text)
{
    if (m_Validator)
        ShowValidStatus(m_Validator(text));
}

void tQLineEdit::ShowValidStatus(bool isValid)
{
    // Only a flip is announced, and it is stored first so that a slot calling IsValid() sees the
    // new status.
    if (isValid != m_Valid) {
        m_Valid = isValid;
        emit ValidStatusChanged(isValid);
    }
    setStyleSheet(isValid ? QString() : QStringLiteral("background-color: pink"));
}
