#pragma once

#include <type_traits>
#include <utility>

// One replaceable piece of an adapter: what the adapter does in place of its
// own work while a test has put something there (a recorder, a file instead of
// a printer, another folder). Empty (a default-constructed Value) means the
// adapter's own behaviour. An adapter keeps one Seam in a function-local
// static and offers set() as its setter, so every setter returns the value
// that was in force.
template <typename Value>
class Seam
{
public:
    const Value &get() const { return m_value; }

    // Puts `value` in place and returns the value that was in force.
    Value set(Value value)
    {
        Value previous = std::move(m_value);
        m_value = std::move(value);
        return previous;
    }

private:
    Value m_value{};
};

// Puts a value in place through an adapter's setter for the lifetime of the
// object and puts the former value back when it goes, also when a test leaves
// early (a failed check returns from the test function):
//
//     ScopedSeam boxes(&MessageBoxes::setSink, [&](const QString &, int) { return 1; });
template <typename Value>
class ScopedSeam
{
public:
    using Setter = Value (*)(Value);

    ScopedSeam(Setter setter, std::type_identity_t<Value> value)
        : m_setter(setter), m_previous(setter(std::move(value)))
    {}
    ~ScopedSeam() { m_setter(std::move(m_previous)); }

    ScopedSeam(const ScopedSeam &) = delete;
    ScopedSeam &operator=(const ScopedSeam &) = delete;

private:
    Setter m_setter;
    Value m_previous;
};
