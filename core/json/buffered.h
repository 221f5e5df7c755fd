#pragma once
// A buffered value: the copy of one JSON value that a reader holds while it
// cannot yet know what record the value is (a tagged record before its tag
// is known, the flattened keys of a record, an untagged choice). Unlike a
// JSON value tree it keeps an object's members in the order met, repeated
// keys included, so the record read from it still sees "duplicate field".

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/number.h"

namespace quorvane::json {

class Buffered {
  public:
    enum class Kind : std::uint8_t { null, boolean, u64, i64, f64, string, array, map };
    using Array = std::vector<Buffered>;
    using Map = std::vector<std::pair<std::string, Buffered>>;

    Buffered() = default;
    static Buffered boolean(bool b) { return Buffered(std::in_place_index<1>, b); }
    static Buffered number(const Number& n);
    static Buffered string(std::string s) { return Buffered(std::in_place_index<5>, std::move(s)); }
    static Buffered array(Array a) { return Buffered(std::in_place_index<6>, std::move(a)); }
    static Buffered map(Map m) { return Buffered(std::in_place_index<7>, std::move(m)); }

    Kind kind() const { return static_cast<Kind>(node_.index()); }
    bool as_bool() const { return std::get<1>(node_); }
    Number as_number() const;
    std::string& as_string() { return std::get<5>(node_); }
    const std::string& as_string() const { return std::get<5>(node_); }
    Array& as_array() { return std::get<6>(node_); }
    const Array& as_array() const { return std::get<6>(node_); }
    Map& as_map() { return std::get<7>(node_); }
    const Map& as_map() const { return std::get<7>(node_); }

    friend bool operator==(const Buffered&, const Buffered&) = default;

  private:
    using Node =
        std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Map>;
    // Built in place: moving a whole variant temporary trips g++ 12's
    // maybe-uninitialized analysis on the inactive alternatives.
    template <std::size_t I, class... Args>
    explicit Buffered(std::in_place_index_t<I> index, Args&&... args)
        : node_(index, std::forward<Args>(args)...) {}
    Node node_;
};

// The description of the node in a failure text ("map", "integer `1`", ...).
std::string describe(const Buffered& b);

}  // namespace quorvane::json
