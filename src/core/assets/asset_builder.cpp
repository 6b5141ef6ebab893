/*
 * Packs files into one blob and indexes them by perfect hashes, so that each key owns one slot.
 * build_asset_table_data runs build_perfect_hash twice, for the file keys and for the page keys,
 * and stores offsets rather than pointers, so the data can be moved or printed. OwnedAssetTable
 * then takes that data and lays views over it. The first failure ends the build and comes back as
 * an error. The hash key sequence restarts in each build, so no state carries over.
 */
#include "core/assets/asset_builder.h"

#include "core/assets/brotli_stream.h"
#include "core/crypto/digest.h"
#include "base/base64.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace qorvex {
namespace {

// Pairs per key: one displacement pair for every five keys, rounded up.
constexpr size_t kKeysPerPair = 5;
// How many hash keys of the sequence a build tries before it gives up.
constexpr int kHashKeyAttempts = 1000;

// The fixed sequence of hash keys (SplitMix64 from a constant seed).
uint64_t next_hash_key(uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// One attempt with a given hash key; false when some bucket cannot be placed.
bool try_hash_key(uint64_t hash_key, const std::vector<std::string_view>& keys,
                  PerfectHashLayout& layout) {
  const size_t n = keys.size();
  // Rounds up: 11 keys give (11 + 4) / 5 = 3 pairs. With no keys the count would be 0 and the
  // modulo below undefined, so the caller handles that case.
  const size_t pair_count = (n + kKeysPerPair - 1) / kKeysPerPair;

  std::vector<PerfectHashParts> parts(n);
  std::vector<std::vector<size_t>> buckets(pair_count);
  for (size_t i = 0; i < n; ++i) {
    parts[i] = perfect_hash_parts(hash_key, keys[i]);
    buckets[parts[i].g % pair_count].push_back(i);
  }
  std::vector<size_t> order(pair_count);
  std::iota(order.begin(), order.end(), size_t{0});
  // Large buckets need several free slots at once, so they go while the table is emptiest. The
  // stable sort keeps equal sizes in index order, which fixes the result on every standard
  // library.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  std::vector<bool> taken(n, false);
  // Slots claimed by the current trial carry its generation, so keys of one bucket that
  // collide with each other are caught without clearing anything between trials.
  std::vector<uint64_t> trial_mark(n, 0);
  // Raised before each trial, so the first trial is 1 and the initial marks of 0 never match.
  uint64_t generation = 0;
  std::vector<Displacement> displacements(pair_count, Displacement{0, 0});
  std::vector<size_t> slots(n, 0);
  std::vector<size_t> trial_slots;

  for (size_t bucket_index : order) {
    const std::vector<size_t>& bucket = buckets[bucket_index];
    if (bucket.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        trial_slots.clear();
        bool fits = true;
        for (size_t key_index : bucket) {
          const size_t slot = perfect_hash_slot(parts[key_index], Displacement{d1, d2}, n);
          // `taken` catches slots of buckets already placed, the mark catches two keys of this
          // one. If both land on slot 4 in trial 7, the second finds mark 7 there; in trial 8 that
          // mark is stale.
          if (taken[slot] || trial_mark[slot] == generation) {
            fits = false;
            break;
          }
          trial_mark[slot] = generation;
          trial_slots.push_back(slot);
        }
        // Nothing needs undoing after a failed trial, because `taken` and `slots` are written only
        // once the whole bucket fits.
        if (!fits) continue;
        for (size_t k = 0; k < bucket.size(); ++k) {
          taken[trial_slots[k]] = true;
          slots[bucket[k]] = trial_slots[k];
        }
        displacements[bucket_index] = Displacement{d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  layout = PerfectHashLayout{hash_key, std::move(displacements), std::move(slots)};
  return true;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view slice(const std::string& blob, AssetTableData::Range range) {
  return std::string_view(blob).substr(range.offset, range.length);
}

}  // namespace

Result<PerfectHashLayout> build_perfect_hash(const std::vector<std::string_view>& keys) {
  if (keys.empty()) return PerfectHashLayout{};
  {
    // Equal keys hash alike under every hash key, so without this test all 1000 attempts would run
    // before the build failed.
    std::set<std::string_view> distinct(keys.begin(), keys.end());
    if (distinct.size() != keys.size()) return make_error("DUPLICATE_KEY");
  }
  uint64_t state = 0x51ed27003a5f0c3dULL;
  PerfectHashLayout layout;
  for (int attempt = 0; attempt < kHashKeyAttempts; ++attempt) {
    if (try_hash_key(next_hash_key(state), keys, layout)) return layout;
  }
  return make_error("NO_PERFECT_HASH", std::to_string(keys.size()) + " keys");
}

std::string script_hash_source(std::string_view bytes) {
  const Sha256 digest = sha256(bytes);
  return "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "'";
}

Result<AssetTableData> build_asset_table_data(const std::vector<AssetFile>& files) {
  std::vector<std::string_view> keys;
  keys.reserve(files.size());
  for (const AssetFile& file : files) keys.push_back(file.key);
  Result<PerfectHashLayout> layout = build_perfect_hash(keys);
  if (!layout) return layout.error_value();

  AssetTableData data;
  data.files.resize(files.size());
  data.file_displacements = layout->displacements;
  data.file_hash_key = layout->hash_key;

  // Keys first, in slot order, so the blob reads like the index.
  std::vector<size_t> file_at_slot(files.size());
  // Inverts key-to-slot into slot-to-file: slots {2, 0, 1} give file_at_slot {1, 2, 0}. Each entry
  // gets filled, as n keys hold n different slots.
  for (size_t i = 0; i < files.size(); ++i) file_at_slot[layout->slots[i]] = i;
  for (size_t slot = 0; slot < files.size(); ++slot) {
    const std::string& key = files[file_at_slot[slot]].key;
    // The blob's size is the key's offset only until the append, so the range is noted first. The
    // streams below follow the same order.
    data.files[slot].key = {data.blob.size(), key.size()};
    data.blob.append(key);
  }

  // Identical files give identical streams (the encoder is deterministic), so each distinct
  // content is compressed, checked and stored once.
  std::map<std::string_view, AssetTableData::Range> stream_of_content;
  for (size_t slot = 0; slot < files.size(); ++slot) {
    const AssetFile& file = files[file_at_slot[slot]];
    auto known = stream_of_content.find(file.bytes);
    if (known == stream_of_content.end()) {
      std::optional<std::string> stream = brotli_compress_asset(file.bytes);
      if (!stream) return make_error("COMPRESSION_FAILED", file.key);
      const std::optional<std::string> decoded = brotli_decode(*stream);
      if (!decoded || *decoded != file.bytes) return make_error("ROUND_TRIP_FAILED", file.key);
      known = stream_of_content.emplace(file.bytes, AssetTableData::Range{data.blob.size(), stream->size()}).first;
      data.blob.append(*stream);
    }
    data.files[slot].data = known->second;
  }
  data.distinct_streams = stream_of_content.size();

  std::vector<std::string_view> page_keys;
  for (const AssetFile& file : files) {
    if (ends_with(file.key, ".js")) data.script_hashes.push_back(script_hash_source(file.bytes));
    if (ends_with(file.key, ".html")) page_keys.push_back(file.key);
  }
  // Sorting makes the list independent of the order of `files`.
  std::sort(data.script_hashes.begin(), data.script_hashes.end());

  Result<PerfectHashLayout> page_layout = build_perfect_hash(page_keys);
  if (!page_layout) return page_layout.error_value();
  data.pages.resize(page_keys.size());
  for (size_t i = 0; i < page_keys.size(); ++i) {
    // Copied into strings, because the page keys are views of `files` and the result may outlive
    // them.
    data.pages[page_layout->slots[i]] = std::string(page_keys[i]);
  }
  data.page_displacements = page_layout->displacements;
  data.page_hash_key = page_layout->hash_key;
  return data;
}

// Lives on the heap so that a move of the owner passes on just the pointer and the views keep
// their targets.
struct OwnedAssetTable::Storage {
  AssetTableData data;
  std::vector<AssetEntry> files;
  std::vector<PolicyHash> global_hashes;
  std::vector<PageHashEntry> pages;
};

OwnedAssetTable::OwnedAssetTable(AssetTableData data) : storage_(std::make_unique<Storage>()) {
  Storage& s = *storage_;
  // Must come before any view is taken: moving a short string can move its characters too.
  s.data = std::move(data);
  for (const AssetTableData::Entry& entry : s.data.files) {
    s.files.push_back(AssetEntry{slice(s.data.blob, entry.key), slice(s.data.blob, entry.data)});
  }
  for (const std::string& source : s.data.script_hashes) {
    s.global_hashes.push_back(PolicyHash{PolicyHash::Kind::Script, source});
  }
  for (const std::string& page : s.data.pages) s.pages.push_back(PageHashEntry{page, {}});
  // Built last, because the vectors it refers to must have stopped growing; growth would relocate
  // their elements.
  table_ = AssetTable{
      PerfectHashMap<AssetEntry>{s.data.file_displacements, s.files, s.data.file_hash_key},
      s.global_hashes,
      PerfectHashMap<PageHashEntry>{s.data.page_displacements, s.pages, s.data.page_hash_key},
  };
}

// Defaulted here, where Storage is complete; the header only declares it, and unique_ptr needs the
// full type to delete it. A moved-from object has no storage, so data() must not be called on it.
OwnedAssetTable::OwnedAssetTable(OwnedAssetTable&&) noexcept = default;
OwnedAssetTable& OwnedAssetTable::operator=(OwnedAssetTable&&) noexcept = default;
OwnedAssetTable::~OwnedAssetTable() = default;

const AssetTableData& OwnedAssetTable::data() const { return storage_->data; }

Result<OwnedAssetTable> build_asset_table(const std::vector<AssetFile>& files) {
  Result<AssetTableData> data = build_asset_table_data(files);
  if (!data) return data.error_value();
  return OwnedAssetTable(std::move(data).value());
}

}  // namespace qorvex
