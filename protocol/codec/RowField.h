#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/** One field of a per-model traits row. Every row sets every field by name; a row that leaves
    one unset is refused when the rows are made (CheckedRow::checked), so no model ever reads a
    value meant for another. Reads go through the value as if the field were a plain member.
    Literal for literal T, so a row can be made as a constant. */
template <typename T>
class RowField
{
public:
    constexpr RowField() = default;
    constexpr RowField& operator= (T v)
    {
        value = std::move (v);
        isSet = true;
        return *this;
    }

    constexpr operator const T&() const noexcept { return value; }
    constexpr const T& get() const noexcept { return value; }
    constexpr bool isGiven() const noexcept { return isSet; }

    /** Function fields are called, array and pointer fields indexed, as the plain member would be. */
    template <typename... Args>
    constexpr decltype (auto) operator() (Args&&... args) const { return value (std::forward<Args> (args)...); }
    template <typename Index>
    constexpr decltype (auto) operator[] (Index i) const { return value[i]; }

private:
    T value {};
    bool isSet = false;
};

/** The completeness check of a traits row, written once for every kind of row. A row type
    derives from CheckedRow<Row>, has a `RowField<const char*> modelName`, names its kind in
    `static constexpr const char* rowKind` ("framing-A") and lists every field once in
    `template <typename Visit> constexpr void visitFields (Visit&& visit) const`, which calls
    visit ("name", field) for each (LUMEN_VISIT_ROW_FIELD does that for an X-macro list). */
template <typename Row>
struct CheckedRow
{
    /** The first field this row leaves unset, or null for a complete row. */
    constexpr const char* firstUnsetField() const
    {
        const char* first = nullptr;
        self().visitFields ([&first] (const char* name, const auto& field)
        {
            if (first == nullptr && ! field.isGiven())
                first = name;
        });
        return first;
    }

    /** The names of the fields this row leaves unset (empty for a complete row). */
    std::vector<std::string> unsetFields() const
    {
        std::vector<std::string> unset;
        self().visitFields ([&unset] (const char* name, const auto& field)
        {
            if (! field.isGiven())
                unset.push_back (name);
        });
        return unset;
    }

    /** The row itself when it is complete; otherwise throws std::logic_error naming the model
        and every field it leaves unset. A row made as a constant through this does not
        compile when it leaves a field unset. */
    static constexpr Row checked (Row row)
    {
        if (row.firstUnsetField() != nullptr)
            refuse (row);
        return row;
    }

private:
    constexpr const Row& self() const { return static_cast<const Row&> (*this); }

    [[noreturn]] static void refuse (const Row& row)
    {
        std::string names;
        for (const auto& name : row.unsetFields())
            names += (names.empty() ? "" : ", ") + name;
        throw std::logic_error (std::string ("the ") + Row::rowKind + " row of "
                                + (row.modelName.isGiven() ? row.modelName.get() : "a model") + " leaves unset: " + names);
    }
};

/** For an X-macro list of a row's fields inside visitFields: `LIST (LUMEN_VISIT_ROW_FIELD)`. */
#define LUMEN_VISIT_ROW_FIELD(f) visit (#f, f);
