/*
 * Gathers indexed triangles and sends them on, in the order added, in batches that share one
 * texture and scissor. A frame starts with Begin and must end with Flush, or the last batch stays
 * behind.
 */
#include "engine/ui/UIDraw.h"

namespace hw {

void UIDrawList::Begin() {
  verts_.clear();
  idx_.clear();
  triangles_ = 0;
  submissions_ = 0;
  scissorOn_ = false;
}

void UIDrawList::Add(uint32_t texture, const Vertex2D* v, size_t n, const uint16_t* idx, size_t m) {
  if (n == 0 || m == 0) return;
  // Indices have 16 bits: with 65533 vertices waiting, a quad would make 65537, so the batch goes
  // out first.
  if (!verts_.empty() && (texture != texture_ || verts_.size() + n > 65535)) Flush();
  texture_ = texture;
  uint16_t base = uint16_t(verts_.size());
  verts_.insert(verts_.end(), v, v + n);
  // Callers count from 0: after one quad, the next one's 0, 1, 2 become 4, 5, 6.
  for (size_t i = 0; i < m; ++i) idx_.push_back(uint16_t(base + idx[i]));
  triangles_ += m / 3;
}

void UIDrawList::SetScissor(const glm::ivec4* scissor) {
  const bool on = scissor != nullptr;
  if (on == scissorOn_ && (!on || *scissor == scissor_)) return;
  // Waiting triangles belong to the old scissor, so they leave before it changes.
  Flush();
  scissorOn_ = on;
  if (on) scissor_ = *scissor;
}

void UIDrawList::Quad(uint32_t texture, const Vertex2D v[4]) {
  static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
  Add(texture, v, 4, kIdx, 6);
}

void UIDrawList::Flush() {
  if (verts_.empty()) return;
  if (submit) Draw2D::Submit(texture_, verts_.data(), verts_.size(), idx_.data(), idx_.size(), scissorOn_ ? &scissor_ : nullptr);
  ++submissions_;
  verts_.clear();
  idx_.clear();
}

}  // namespace hw
