#pragma once

#include <QValidator>

#include <functional>
#include <limits>
#include <utility>

namespace vantrel {

// For single-line fields: of text pasted, dropped or composed through an input method, only its
// first line is kept, so a copied address with a line break behind it is still one address.
// The text around the insertion stays as it was. Text set by the program is not checked.
// With a maximum, an edit that would leave a longer line is refused whole (the field keeps the
// text it had) and `refused` is told.
class FirstLineValidator : public QValidator {
    Q_OBJECT

public:
    explicit FirstLineValidator(qsizetype maximum = std::numeric_limits<qsizetype>::max(),
                                std::function<void()> refused = {})
        : m_maximum(maximum), m_refused(std::move(refused)) {}
    State validate(QString& input, int& position) const override;

private:
    qsizetype m_maximum;
    std::function<void()> m_refused;
};

}  // namespace vantrel
