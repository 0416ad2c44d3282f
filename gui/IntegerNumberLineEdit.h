#pragma once

#include <QLineEdit>

class IntegerNumberValidator;

// A centred line edit that takes at most three digits.
class IntegerNumberLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit IntegerNumberLineEdit(QWidget *parent);
    ~IntegerNumberLineEdit() override;

    // Numbers outside bottom..top cannot be typed.
    void setRange(int bottom, int top);

private:
    IntegerNumberValidator *m_validator;
};
