/** @file A* over map cells for the player. */
#include "client/world/path_manager.h"

#include "client/core/kz_report.h"
#include "client/world/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <vector>

namespace {

struct CellKey {
    int32_t x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellKeyHash {
    size_t operator()(const CellKey& k) const { return HashCell(k.x, k.y, k.z); }
};

/**
 * The open list: the nodes in the order the search takes them, linked through link. An
 * insertion goes before the first node (in list order) whose f is not below the new node's, as
 * a walk from the front would find it. The list is cut into runs of consecutive nodes, each with
 * an upper bound of its nodes' f (a node improved in place only lowers its f, so the bound still
 * holds): a run whose bound is below the new f is stepped over whole instead of walked.
 */
class OpenList {
public:
    void clear()
    {
        runs_.clear();
        head_ = 0;
    }

    bool empty() const { return runs_.empty(); }

    PathNode* popFront()
    {
        if (head_ == runs_.size())
            return nullptr;
        Run& run = runs_[head_];
        PathNode* node = run.first;
        run.first = node->link;
        if (--run.count == 0 && ++head_ == runs_.size())
            clear();
        return node;
    }

    void insert(PathNode* n)
    {
        const float f = n->f;
        PathNode* before = nullptr; // the node n follows; null: n becomes the front
        for (size_t i = head_; i < runs_.size(); ++i) {
            Run& run = runs_[i];
            if (run.maxF < f) {
                before = run.last;
                continue;
            }
            PathNode* at = run.first;
            for (int32_t k = 0; k < run.count; ++k, before = at, at = at->link) {
                if (at->f < f)
                    continue;
                n->link = at;
                if (before != nullptr)
                    before->link = n;
                if (at == run.first)
                    run.first = n;
                grow(i, f);
                return;
            }
        }
        // After every node.
        n->link = nullptr;
        if (before != nullptr)
            before->link = n;
        if (head_ == runs_.size()) {
            clear();
            runs_.push_back({n, n, 1, f});
            return;
        }
        runs_.back().last = n;
        grow(runs_.size() - 1, f);
    }

private:
    static constexpr int32_t kRunLength = 32; // a run that reaches twice this is split in two

    struct Run {
        PathNode* first;
        PathNode* last;
        int32_t count;
        float maxF; // no node of the run has a higher f
    };

    void grow(size_t index, float f)
    {
        Run& run = runs_[index];
        ++run.count;
        run.maxF = std::max(run.maxF, f);
        if (run.count < 2 * kRunLength)
            return;
        PathNode* cut = run.first;
        float firstMax = cut->f;
        for (int32_t k = 1; k < kRunLength; ++k) {
            cut = cut->link;
            firstMax = std::max(firstMax, cut->f);
        }
        Run second{cut->link, run.last, run.count - kRunLength, cut->link->f};
        for (PathNode* p = second.first; p != second.last;) {
            p = p->link;
            second.maxF = std::max(second.maxF, p->f);
        }
        run.last = cut;
        run.count = kRunLength;
        run.maxF = firstMax;
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index) + 1, second);
    }

    std::vector<Run> runs_; // in list order; those before head_ are used up
    size_t head_ = 0;
};

struct Search {
    std::deque<PathNode> nodes; // stable addresses
    OpenList open;
    PathNode closed;            // sentinel: its link starts the list
    // Each cell has one node, open or closed: a hash finds it where the lists would be scanned.
    std::unordered_map<CellKey, PathNode*, CellKeyHash> byCell;
    std::vector<PathNode*> stack;
    int32_t expansions = 0;
    int32_t goalX = 0, goalY = 0, goalZ = 0;
};

/** The last search and the path being walked, which points into its nodes. */
struct PathFinder {
    Search search;
    PathState state;
};
PathFinder g_finder;

float distanceToGoal(const Search& s, int32_t x, int32_t y, int32_t z)
{
    // A goal may lie anywhere in the 16-bit coordinate range: the squares need 64 bits.
    const int64_t dx = int64_t{x} - s.goalX, dy = int64_t{y} - s.goalY, dz = int64_t{z} - s.goalZ;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
}

void record(PathNode* parent, PathNode* child)
{
    for (PathNode*& slot : parent->successors) {
        if (slot == nullptr) {
            slot = child;
            return;
        }
    }
}

/** Pushes the better cost of an improved closed node through its recorded successors. */
void propagate(Search& s, PathNode* improved)
{
    s.stack.clear();
    s.stack.push_back(improved);
    while (!s.stack.empty()) {
        PathNode* n = s.stack.back();
        s.stack.pop_back();
        for (PathNode* succ : n->successors) {
            if (succ == nullptr) break;
            if (n->g + 1 < succ->g) {
                succ->parent = n;
                succ->g = n->g + 1;
                succ->f = succ->g + succ->h;
                s.stack.push_back(succ);
            }
        }
    }
}

void addSuccessor(Search& s, PathNode* parent, int32_t x, int32_t y, int32_t z)
{
    const float g = std::trunc(parent->g) + 1;
    const auto found = s.byCell.find(CellKey{x, y, z});
    if (found != s.byCell.end()) {
        PathNode* n = found->second;
        record(parent, n);
        if (g < n->g) {
            n->g = g;
            n->parent = parent;
            n->f = n->g + n->h;
            // An open node keeps its place in the list: the list is not sorted again.
            if (n->closed) propagate(s, n);
        }
        return;
    }
    PathNode& n = s.nodes.emplace_back();
    n.parent = parent;
    n.x = x;
    n.y = y;
    n.z = z;
    n.g = g;
    n.h = distanceToGoal(s, x, y, z);
    n.f = n.g + n.h;
    s.byCell.emplace(CellKey{x, y, z}, &n);
    s.open.insert(&n);
    record(parent, &n);
}

void expand(Search& s, PathNode* node)
{
    for (int32_t d = 0; d < 8; ++d) {
        const int32_t tx = node->x + kDirDx[d], ty = node->y + kDirDy[d];
        int32_t z = 0;
        if ((d & 1) == 0) {
            if (ChooseWalkZ(tx, ty, node->z, d, &z)) addSuccessor(s, node, tx, ty, z);
            continue;
        }
        // A diagonal is open only with both sides open; its z is the (d + 1) side's.
        const int32_t left = d - 1, right = (d + 1) & 7;
        if (!ChooseWalkZ(tx, ty, node->z, d, &z)) continue;
        if (!ChooseWalkZ(node->x + kDirDx[left], node->y + kDirDy[left], node->z, left, &z)) continue;
        if (!ChooseWalkZ(node->x + kDirDx[right], node->y + kDirDy[right], node->z, right, &z)) continue;
        addSuccessor(s, node, tx, ty, z);
    }
}

} // namespace

namespace PathManager {

void startup()
{
    KZReport::message("PathManager::startup: begin.\n");
    FreeLists();
}

void shutdown()
{
    FreeLists();
}

void FreeLists()
{
    g_finder.state = PathState{};
    g_finder.search.nodes.clear();
    g_finder.search.byCell.clear();
    g_finder.search.open.clear();
    g_finder.search.closed = PathNode{};
    g_finder.search.stack.clear();
}

void ResetSession()
{
    g_finder = PathFinder{};
}

bool IsFresh()
{
    const Search& s = g_finder.search;
    return g_finder.state == PathState{} && s.nodes.empty() && s.open.empty() && s.byCell.empty() && s.stack.empty() &&
           s.closed.link == nullptr && s.expansions == 0 && s.goalX == 0 && s.goalY == 0 && s.goalZ == 0;
}

PathNode* FindPath(int32_t startX, int32_t startY, int32_t startZ, int32_t goalX, int32_t goalY, int32_t goalZ,
                   int32_t nodeLimit, int32_t tolerance)
{
    Search& s = g_finder.search;
    // The path being walked points into the nodes freed here.
    g_finder.state = PathState{};
    s.nodes.clear();
    s.byCell.clear();
    s.open.clear();
    s.closed = PathNode{};
    s.expansions = 0;
    s.goalX = goalX;
    s.goalY = goalY;
    s.goalZ = goalZ;

    PathNode& start = s.nodes.emplace_back();
    start.x = startX;
    start.y = startY;
    start.z = startZ;
    start.h = start.f = distanceToGoal(s, startX, startY, startZ);
    s.byCell.emplace(CellKey{startX, startY, startZ}, &start);
    s.open.insert(&start);

    // Each cell is tried from several neighbours: it is read from the map once per search.
    const Terrain::GatherMemo memo;
    for (;;) {
        PathNode* node = s.open.popFront();
        if (node == nullptr) return nullptr;
        node->link = s.closed.link;
        s.closed.link = node;
        node->closed = true;
        ++s.expansions;
        if (s.expansions > nodeLimit || s.expansions > kHardNodeLimit) return nullptr;
        if (std::abs(node->x - goalX) <= tolerance && std::abs(node->y - goalY) <= tolerance &&
            std::abs(node->z - goalZ) <= 8)
            return node;
        expand(s, node);
    }
}

int32_t Expansions()
{
    return g_finder.search.expansions;
}

PathState& State()
{
    return g_finder.state;
}

} // namespace PathManager

void LinkPathBackward()
{
    for (PathNode* n = g_finder.state.goal; n != nullptr && n->parent != nullptr; n = n->parent) n->parent->next = n;
}
