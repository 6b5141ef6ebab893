/*
 * Decodes JSON text through the parser's event interface, so that depth and size are checked as
 * each value arrives. Builder keeps a stack of open containers: a start event pushes one, scalars
 * and finished containers go through put into the top one, and an end event pops it and puts it
 * into its parent. The value put while the stack is empty is the root. A handler that returns
 * false stops the parse, and the first refusal recorded says why.
 */
#include "base/bounded_json.h"

#include <unordered_map>

namespace qorvex {
namespace {

// What a value costs against the size limit besides its text.
constexpr std::size_t kValueCost = sizeof(Json);
constexpr std::size_t kMemberCost = sizeof(Json::object_t::value_type);
constexpr std::size_t kNoSlot = std::size_t(-1);

// An object or array still open. Members collect in a vector of their own and become the
// object at its end, in one reserved block: growing the object itself would copy every
// member value it already holds, recursively.
struct OpenValue {
  bool is_object = false;
  std::string token;  // this value's reference token in its parent's pointer
  Json::array_t items;
  std::vector<std::pair<std::string, Json>> members;
  std::unordered_map<std::string, std::size_t> slots;  // key -> index in members
  std::string key;                                     // of the member being read
  std::size_t replace = kNoSlot;                        // its earlier slot, when repeated
};

class Builder final : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(const JsonLimits& limits) : limits_(limits) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return spend(v.size()) && put(Json(std::move(v))); }
  // JSON text has no binary values, but the interface demands a handler.
  bool binary(binary_t&) override { return refuse(JsonRefusal::NotJson); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }

  // Charges for the key, then finds whether this object has met it before. For a repeated key the
  // slot names the first occurrence, so the value to come overwrites that member, unless every
  // occurrence is to be kept.
  bool key(string_t& k) override {
    if (!spend(k.size() + kMemberCost)) return false;
    OpenValue& top = open_.back();
    auto [slot, fresh] = top.slots.try_emplace(k, top.members.size());
    top.replace = kNoSlot;
    if (!fresh) {
      repeated_.push_back({k, pointer_to_top() + "/" + json_pointer_token(k)});
      if (!limits_.keep_repeated_members) top.replace = slot->second;
    }
    top.key = std::move(k);
    return true;
  }

  bool end_object() override {
    OpenValue done = std::move(open_.back());
    open_.pop_back();
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(done.members.size());
    // Appends to the vector underneath the object, which skips the search for an equal key that
    // the object's own insertion makes; `slots` has already settled repetitions.
    for (auto& [k, v] : done.members) members.emplace_back(std::move(k), std::move(v));
    return put(std::move(object));
  }

  bool end_array() override {
    OpenValue done = std::move(open_.back());
    open_.pop_back();
    return put(Json(std::move(done.items)));
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return refuse(JsonRefusal::NotJson);
  }

  std::optional<JsonRefusal> refusal() const { return refusal_; }
  DecodedJson take() { return DecodedJson{std::move(root_), std::move(repeated_)}; }

 private:
  bool refuse(JsonRefusal why) {
    // A later refusal does not replace the first reason.
    if (!refusal_) refusal_ = why;
    return false;
  }

  bool spend(std::size_t bytes) {
    // spent_ never exceeds max_bytes, so this subtraction cannot wrap, whereas adding first could
    // overflow.
    if (bytes > limits_.max_bytes - spent_) return refuse(JsonRefusal::TooLarge);
    spent_ += bytes;
    return true;
  }

  bool open(bool is_object) {
    if (open_.size() >= limits_.max_depth) return refuse(JsonRefusal::TooDeep);
    if (!spend(kValueCost)) return false;
    std::string token;
    if (!open_.empty()) {
      const OpenValue& parent = open_.back();
      // The parent's key or item count still belongs to the value being opened, because put moves
      // the key out and adds the item only when the container ends.
      token = parent.is_object ? json_pointer_token(parent.key) : std::to_string(parent.items.size());
    }
    open_.push_back(OpenValue{is_object, std::move(token)});
    return true;
  }

  bool put(Json value) {
    // Containers were charged in open; charging them here would count them twice.
    if (!value.is_structured() && !spend(kValueCost)) return false;
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    OpenValue& top = open_.back();
    if (!top.is_object) top.items.push_back(std::move(value));
    else if (top.replace != kNoSlot) top.members[top.replace].second = std::move(value);
    else top.members.emplace_back(std::move(top.key), std::move(value));
    return true;
  }

  std::string pointer_to_top() const {
    std::string pointer;
    // Starts at 1 because the outermost value has no token. In {"a":[{"b":1,"b":2}]} the tokens
    // are "a" and "0", and key() appends "/b" to report "/a/0/b".
    for (std::size_t i = 1; i < open_.size(); ++i) pointer += "/" + open_[i].token;
    return pointer;
  }

  // A reference, so the limits must outlive the builder.
  const JsonLimits& limits_;
  std::vector<OpenValue> open_;
  std::size_t spent_ = 0;
  Json root_;
  std::vector<RepeatedMember> repeated_;
  std::optional<JsonRefusal> refusal_;
};

}  // namespace

std::string json_pointer_token(std::string_view token) {
  std::string out;
  for (char c : token) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::variant<DecodedJson, JsonRefusal> decode_json(std::string_view text, const JsonLimits& limits) {
  Builder builder(limits);
  bool complete = Json::sax_parse(text.begin(), text.end(), &builder);
  if (!complete) return builder.refusal().value_or(JsonRefusal::NotJson);
  return builder.take();
}

}  // namespace qorvex
