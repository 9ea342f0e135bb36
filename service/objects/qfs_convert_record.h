#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "service/model/qfs_base.h"
#include "service/store/mem_obj.h"

// How an older value reaches the object's stored image (host order).
enum class OldCopyKind : std::uint8_t {
    Byte,
    Bytes,  // `size` bytes as they stand
    Word,   // 16 bits
    Long,   // 32 bits
    Name,   // 21 narrow bytes into a 17-character wide name: its first 16 characters
    Dial,   // narrow text of at most 44 characters into a 45-byte narrow field
    Zero,   // the target byte becomes 0
};

// One value of an importer's image (`from`) into the stored image (`to`).
struct OldCopy {
    std::uint16_t from;
    std::uint16_t to;
    OldCopyKind kind;
    std::uint16_t size = 0;
};

// An importer's data: the older record's fields in reading order, and where their values go.
struct OldRecordMap {
    std::span<const OldField> fields;
    std::span<const OldCopy> copies;
};

// An importer that reads an older record by its field map and writes it over the object's
// stored image by its copy table. A copy whose target lies outside the image is skipped, so the
// same map serves the document image and a shorter record (an older-layout reply).
class CQfsConvertRecord : public CQfsBase {
  public:
    explicit CQfsConvertRecord(const OldRecordMap& map) : m_map(map) {}

    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override;
    bool ApplyTo(std::span<std::uint8_t> record) override;

  protected:
    // The class's rules beyond plain copies, after them.
    virtual void ApplyRules(std::span<std::uint8_t> /*record*/) const {}

    // Stores into the image, host order; nothing when the target lies outside it.
    static void Put(std::span<std::uint8_t> record, std::size_t at, std::uint8_t value);
    static void Put16(std::span<std::uint8_t> record, std::size_t at, std::uint16_t value);

    void CopyAll(std::span<const OldCopy> copies, std::span<std::uint8_t> record) const;

  private:
    void Copy(const OldCopy& copy, std::span<std::uint8_t> record) const;

    const OldRecordMap& m_map;
};

namespace qfs {

// A new importer that has read the older record.
template <typename Importer, typename... Args>
std::unique_ptr<CQfsBase> ReadOlder(const mem::CMemObj& record, Args&&... args) {
    auto importer = std::make_unique<Importer>(std::forward<Args>(args)...);
    importer->ConvertFromBuffer(record.GetData(), record.GetLength());
    return importer;
}

}  // namespace qfs
