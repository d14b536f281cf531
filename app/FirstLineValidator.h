#pragma once

#include <QValidator>

namespace vantrel {

// For single-line fields: of text pasted, dropped or composed through an input method, only its
// first line is kept, so a copied address with a line break behind it is still one address.
// The text around the insertion stays as it was. Text set by the program is not checked.
class FirstLineValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

}  // namespace vantrel
