/*
 * Sends gathered bytes and oversized texts to the stream.
 */
#include "text/block_writer.h"

void BlockWriter::add_past_block(std::string_view text) {
  flush();
  // The block is empty now, so exactly kBlockSize bytes still fit.
  if (text.size() > kBlockSize) return write(text);
  std::memcpy(block.get(), text.data(), text.size());
  used = text.size();
}

void BlockWriter::write(std::string_view text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

void BlockWriter::flush() {
  write({block.get(), used});
  used = 0;
}
