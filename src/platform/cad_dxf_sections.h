#pragma once
// DXF reading, the loader: takes the tagger's records (cad_dxf_pairs.h) section by section and
// hands each entity to the adapter (cad_dxf_model.h) through the loader of its family
// (cad_dxf_entities.h). Tables other than the layers, objects and extended data are skipped.
// An entity that continues over several records (an old-style POLYLINE with its VERTEX records)
// ends at the record that ends it. Vertex, knot and edge counts are never trusted: what really
// follows is read. A number that cannot be read drops its entity (counted as not drawn).
#include "platform/cad_dxf_model.h"

namespace cad::dxf {

constexpr size_t kMaxEntities = 5'000'000;

class Reader final : public Tagger {
public:
    Reader(const Budget& budget, Adapter& adapter, TextDecoder& decode) : budget_(budget), a_(adapter), decode_(decode) {}

    // Reading in parts (see readDxfFrom): run() returns once the first entity of the entities
    // section is under way (paused()), and a later run() goes on from there.
    void pauseAtEntities() { pauseAtEntities_ = true; }
    bool paused() const { return paused_; }
    void resume() { paused_ = false; pauseAtEntities_ = false; }
    // A part of the entities section read on its own: the section's entities from the first
    // record on. A record that would change what the other parts read (a section of tables,
    // blocks or the header, a block) makes it unfit (outOfPlace()).
    void startPart() {
        section_ = Section::Entities;
        part_ = true;
    }
    bool outOfPlace() const { return outOfPlace_; }
    size_t entityCount() const { return entities_; }
    bool inEntities() const { return section_ == Section::Entities; }

private:
    bool flush(std::string_view type, QString* error) override;
    void readHeader();
    void setAttributes();
    Taken entity(Kind kind);

    Budget budget_;
    Adapter& a_;
    TextDecoder& decode_;
    // The section being read; entities count outside any section too (before the first, or in
    // one without a name), not after a section's end.
    enum class Section { Unnamed, Header, Tables, Blocks, Entities, Other, Ended } section_ = Section::Unnamed;
    size_t entities_ = 0;
    bool pauseAtEntities_ = false;
    bool part_ = false, outOfPlace_ = false;
};

} // namespace cad::dxf
