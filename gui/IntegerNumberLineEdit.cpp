/*
 * Wraps a QLineEdit around an integer validator from the factory, limited to three characters,
 * centres its text, and hands setRange straight to that validator.
 */
#include "IntegerNumberLineEdit.h"

#include "IntegerNumberValidator.h"
#include "NumberValidatorFactory.h"

IntegerNumberLineEdit::IntegerNumberLineEdit(QWidget *parent)
    : QLineEdit(parent),
      m_validator(static_cast<IntegerNumberValidator *>(
          createNumberValidator(kIntegerNumberValidator, 3, this)))
{
    setAlignment(Qt::AlignCenter);
    setValidator(m_validator);
}

IntegerNumberLineEdit::~IntegerNumberLineEdit() = default;

void IntegerNumberLineEdit::setRange(int bottom, int top)
{
    m_validator->setRange(bottom, top);
}
