/*
 * Maps the simulated game's 32-bit addresses onto host bytes held in a fixed block and a data
 * block, and builds there the structures a build's words point to. layOutGame must run first: it
 * resets the image, zeroes the blocks, takes the word addresses from the profile or allocates them
 * for an unknown build, and stores pointers to the dialogue array, conversation object and
 * character array in those words. applyCommand then turns each memory command into writes, taking
 * records and characters from a bump heap in the data block that is never freed. An address
 * outside both blocks is no error: a read gives 0 and a write is dropped.
 */
#include "fakegame/game_image.h"

#include <cstring>
#include <initializer_list>

namespace {

// Sums are taken in 64 bits so a span near the top of the 32-bit space cannot wrap: with base
// 0x90000000 and size 1 MiB, four bytes fit at 0x900FFFFC but not at 0x900FFFFD. A width of 0
// accepts the address one past the end.
bool holds(const GameBlock& block, uint32_t address, uint32_t width) {
  return address >= block.base && static_cast<uint64_t>(address) + width <= static_cast<uint64_t>(block.base) + block.size;
}

// The bytes at a game address, in whichever block holds all `width` of them.
volatile uint8_t* locate(const GameImage& image, uint32_t address, uint32_t width) {
  // The fixed block is tried first; without a data block of its own the data block is the fixed
  // one, and a block whose bytes are null, as before layout, is skipped.
  for (const GameBlock* block : {&image.fixed, &image.data}) {
    if (block->bytes != nullptr && holds(*block, address, width)) return block->bytes + (address - block->base);
  }
  return nullptr;
}

// Through a volatile pointer: another process reads these words, so no store
// may be dropped or merged.
void pokeBytes(GameImage& image, uint32_t address, const void* value, uint32_t width) {
  volatile uint8_t* target = locate(image, address, width);
  if (target == nullptr) return;
  const uint8_t* source = static_cast<const uint8_t*>(value);
  if (width == 4 && (address & 3) == 0) {
    // An aligned word is stored whole, so a reader never sees half of it.
    uint32_t word;
    std::memcpy(&word, source, 4);
    *reinterpret_cast<volatile uint32_t*>(target) = word;
    return;
  }
  for (uint32_t i = 0; i < width; ++i) target[i] = source[i];
}

void pokeWord(GameImage& image, uint32_t address, int32_t value) { pokeBytes(image, address, &value, 4); }
void pokeReal(GameImage& image, uint32_t address, float value) { pokeBytes(image, address, &value, 4); }

uint32_t allocate(GameImage& image, uint32_t size) {
  // Rounds up to 8, e.g. heapNext 0x1005 gives 0x1008. Memory is never reused, so any part of a
  // record or entry that is not poked keeps the zeros layOutGame wrote. Returns 0, leaving
  // heapNext as it was, when the data block's end would be passed.
  uint32_t address = (image.heapNext + 7u) & ~7u;
  if (static_cast<uint64_t>(address) + size > static_cast<uint64_t>(image.data.base) + image.data.size) return 0;
  image.heapNext = address + size;
  return address;
}

uint32_t highestBuildAddress() {
  uint32_t highest = 0;
  for (const BuildRow& row : kBuildTable) {
    const BuildProfile& p = row.profile;
    // Each end is one past the last byte: the dialogue list spans 20 bytes (entries pointer, count
    // at +8, two words at +12 and +16), the other words 4 each.
    const uint32_t ends[] = {uint32_t(p.dialogueListAddr) + 20, uint32_t(p.conversationAddr) + 4,
                             uint32_t(p.sceneWatchAddr) + 4, uint32_t(p.rosterCountAddr) + 4,
                             uint32_t(p.rosterTableAddr) + 4};
    for (uint32_t end : ends) highest = end > highest ? end : highest;
  }
  return highest;
}

uint32_t lowestBuildAddress() {
  uint32_t lowest = UINT32_MAX;
  for (const BuildRow& row : kBuildTable) {
    const BuildProfile& p = row.profile;
    const uint32_t starts[] = {uint32_t(p.dialogueListAddr), uint32_t(p.conversationAddr),
                               uint32_t(p.sceneWatchAddr), uint32_t(p.rosterCountAddr),
                               uint32_t(p.rosterTableAddr)};
    for (uint32_t start : starts) lowest = start < lowest ? start : lowest;
  }
  return lowest;
}

// Entry I (from 1) of the character table, made on first use.
uint32_t rosterEntry(GameImage& image, int32_t index) {
  uint32_t slot = image.rosterArray + 4u * static_cast<uint32_t>(index - 1);
  uint32_t entry = static_cast<uint32_t>(peekInt32(image, slot));
  // A slot reading 0 is empty; the entry is made just big enough for the name number and slot at
  // the entry offset, e.g. 0x4E8 bytes for offset 0x4E0, and later writes to the same index reuse
  // it. When the heap is full the slot stays 0 and 0 is returned.
  if (entry == 0) {
    entry = allocate(image, static_cast<uint32_t>(image.layout.rosterEntryOffset) + 8);
    if (entry != 0) pokeWord(image, slot, static_cast<int32_t>(entry));
  }
  return entry;
}

bool setRosterEntry(GameImage& image, int32_t index, int32_t nameNumber, int32_t slot, std::string& error) {
  if (index < 1 || static_cast<uint32_t>(index) > kRosterCapacity) {
    error = "the character table holds entries 1 to " + std::to_string(kRosterCapacity);
    return false;
  }
  uint32_t entry = rosterEntry(image, index);
  if (entry == 0) {
    error = "the game's memory is full";
    return false;
  }
  uint32_t offset = static_cast<uint32_t>(image.layout.rosterEntryOffset);
  pokeWord(image, entry + offset, nameNumber);
  pokeWord(image, entry + offset + 4, slot);
  return true;
}

}  // namespace

int32_t peekInt32(const GameImage& image, uint32_t address) {
  const volatile uint8_t* source = locate(image, address, 4);
  // Outside both blocks reads as 0, the same as a stored zero, which rosterEntry takes as an empty
  // slot.
  if (source == nullptr) return 0;
  int32_t value;
  uint8_t copy[4] = {source[0], source[1], source[2], source[3]};
  std::memcpy(&value, copy, 4);
  return value;
}

bool layOutGame(GameImage& image, uint8_t* bytes, uint32_t base, uint32_t size, const BuildProfile* profile,
                std::string& error, const GameBlock* data) {
  // All earlier state, the heap included, is reset and the block zeroed, so the scene, roster
  // count and list count read 0 until a command sets them.
  image = GameImage{};
  image.fixed = GameBlock{bytes, base, size};
  std::memset(bytes, 0, size);
  // The fixed block must reach from the lowest start to the highest end of every build's words,
  // whichever profile is chosen, so one block serves any build.
  if (!holds(image.fixed, lowestBuildAddress(), 1) || !holds(image.fixed, highestBuildAddress(), 0)) {
    error = "the game's memory block does not hold the builds' addresses";
    return false;
  }
  if (data != nullptr) {
    image.data = *data;
    std::memset(data->bytes, 0, data->size);
    image.heapNext = data->base;
  } else {
    // The heap starts above every build's fixed words, so any build can be laid out.
    image.data = image.fixed;
    // Rounded up to 4 KiB, e.g. an end of 0x1234 gives 0x2000.
    image.heapNext = (highestBuildAddress() + 0xFFFu) & ~0xFFFu;
  }

  if (profile != nullptr) {
    image.layout = *profile;
  } else {
    // An unknown build keeps its words where no known build looks.
    image.layout.dialogueListAddr = static_cast<int32_t>(allocate(image, 20));
    image.layout.conversationAddr = static_cast<int32_t>(allocate(image, 4));
    image.layout.sceneWatchAddr = static_cast<int32_t>(allocate(image, 4));
    image.layout.rosterCountAddr = static_cast<int32_t>(allocate(image, 4));
    image.layout.rosterTableAddr = static_cast<int32_t>(allocate(image, 4));
    image.layout.rosterEntryOffset = 0x508;
  }
  image.dialogueArray = allocate(image, 4 * kDialogueCapacity);
  image.conversationObject = allocate(image, kConversationWordOffset + 4);
  image.rosterArray = allocate(image, 4 * kRosterCapacity);
  if (image.rosterArray == 0) {
    error = "the game's memory block is too small";
    return false;
  }
  const BuildProfile& at = image.layout;
  // Only the three pointer words are written here; every other fixed word keeps the 0 from the
  // memset.
  pokeWord(image, uint32_t(at.dialogueListAddr), static_cast<int32_t>(image.dialogueArray));
  pokeWord(image, uint32_t(at.conversationAddr), static_cast<int32_t>(image.conversationObject));
  pokeWord(image, uint32_t(at.rosterTableAddr), static_cast<int32_t>(image.rosterArray));
  return true;
}

bool applyCommand(GameImage& image, const Command& command, std::string& error) {
  const BuildProfile& at = image.layout;
  const uint32_t list = static_cast<uint32_t>(at.dialogueListAddr);
  switch (command.kind) {
    case CommandKind::Roster: {
      // The parser keeps roster arguments in pairs; entries 1 to count are set, entries past it
      // keep their contents but fall outside the new count, and a roster with no pairs sets the
      // count to 0.
      int32_t count = static_cast<int32_t>(command.ints.size() / 2);
      for (int32_t i = 0; i < count; ++i) {
        if (!setRosterEntry(image, i + 1, command.ints[2 * i], command.ints[2 * i + 1], error)) return false;
      }
      pokeWord(image, uint32_t(at.rosterCountAddr), count);
      return true;
    }
    case CommandKind::RosterAdd: {
      int32_t count = peekInt32(image, uint32_t(at.rosterCountAddr));
      // A negative count, as roster-count may leave, is taken as 0: after roster-count -1 the
      // added character becomes entry 1 and the count 1.
      if (count < 0) count = 0;
      if (!setRosterEntry(image, count + 1, command.ints[0], command.ints[1], error)) return false;
      pokeWord(image, uint32_t(at.rosterCountAddr), count + 1);
      return true;
    }
    case CommandKind::RosterSet:
      return setRosterEntry(image, command.ints[0], command.ints[1], command.ints[2], error);
    case CommandKind::RosterCount:
      pokeWord(image, uint32_t(at.rosterCountAddr), command.ints[0]);
      return true;
    case CommandKind::Scene:
      pokeWord(image, uint32_t(at.sceneWatchAddr), command.ints[0]);
      return true;
    case CommandKind::Record: {
      // The new record goes to the position the count word names, then the
      // count is raised: the game's order, so a reader never sees a count
      // that runs ahead of its entries.
      int32_t count = peekInt32(image, list + 8);
      if (count < 0 || static_cast<uint32_t>(count) >= kDialogueCapacity) {
        error = "the dialogue list's count is " + std::to_string(count) + ", outside 0 to " +
                std::to_string(kDialogueCapacity - 1);
        return false;
      }
      uint32_t record = allocate(image, kDialogueRecordSize);
      if (record == 0) {
        error = "the game's memory is full";
        return false;
      }
      pokeWord(image, record, command.ints[0]);
      pokeReal(image, record + 4, command.floats[0]);
      pokeReal(image, record + 12, command.floats[1]);
      pokeReal(image, record + 16, command.floats[2]);
      pokeReal(image, record + 20, command.floats[3]);
      // E.g. with count 2 the record's address goes to dialogueArray+8 and the count becomes 3.
      // Bytes 8 to 11 of the record are never written and stay 0.
      pokeWord(image, image.dialogueArray + 4u * static_cast<uint32_t>(count), static_cast<int32_t>(record));
      pokeWord(image, list + 8, count + 1);
      return true;
    }
    case CommandKind::ListWords:
      pokeWord(image, list + 12, command.ints[0]);
      pokeWord(image, list + 16, command.ints[1]);
      return true;
    case CommandKind::ListCount:
      // The entries stay in the array: the game empties its list by its count.
      pokeWord(image, list + 8, command.ints[0]);
      return true;
    case CommandKind::Conversation:
      pokeWord(image, image.conversationObject + kConversationWordOffset, command.ints[0]);
      return true;
    // main handles these three itself and never passes them here, so reaching them is an error.
    case CommandKind::Wait:
    case CommandKind::Hold:
    case CommandKind::Exit:
      break;
  }
  error = "not a memory command";
  return false;
}
