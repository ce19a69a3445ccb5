#pragma once
// Internal to the database layer: the layout of a statement's input or output message as the engine
// describes it, and its buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}

namespace lodemere::db::detail {

struct FieldLayout {
    unsigned type = 0;     // SQL_VARYING, SQL_LONG, ... without the nullable bit
    int subType = 0;
    unsigned length = 0;   // bytes of the value
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    std::string name;      // output: alias upper-cased as the engine gives it; input: empty
    std::string field;     // output: the column the value comes from
};

struct Message {
    Firebird::IMessageMetadata* metadata = nullptr;  // owned: released by the owner of the message
    std::vector<FieldLayout> fields;
    std::vector<unsigned char> buffer;

    void Describe(Firebird::IMessageMetadata* meta);  // takes over the reference
    void Release();
    bool IsNull(size_t i) const;
    void SetNull(size_t i, bool isNull);
    unsigned char* Data(size_t i) { return buffer.data() + fields[i].offset; }
    const unsigned char* Data(size_t i) const { return buffer.data() + fields[i].offset; }
};

} // namespace lodemere::db::detail
