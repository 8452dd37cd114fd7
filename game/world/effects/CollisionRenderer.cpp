/*
 * Draws the collision shapes of the shared physics world as a wireframe overlay. Load keeps the
 * device and managers and builds the effect, a position-and-normal declaration, and a unit sphere
 * and box. DrawAll walks the world's rigid bodies. DrawShape turns each shape into a scaled mesh
 * or a user-memory primitive placed by the body's transform. DrawMesh and DrawUser set the matrix
 * and colour through BeginEffect and run every pass. Load must succeed first: DrawAll returns at
 * once without a device, an effect or either manager.
 */
#include "game/world/effects/CollisionRenderer.h"

#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <vector>

#include "engine/assets/ResourceManager.h"
#include "engine/core/MessageLogManager.h"
#include "engine/core/render/ObjectManager.h"
#include "game/world/AreaManager.h"

CollisionRenderer* g_pCollisionRenderer = nullptr;

namespace {

// Twenty-four bytes, position then normal. This matches the declaration made in Load and the
// position-and-normal vertices of the D3DX sphere and box, so one stride serves both draw paths.
struct LineVertex {
    float x, y, z;
    float nx, ny, nz;
};

// A Bullet transform as a row-vector matrix: basis transposed, origin in the
// last row.
D3DXMATRIX ToMatrix(const btTransform& transform) {
    btScalar m[16];
    transform.getOpenGLMatrix(m);
    // The D3DXMATRIX constructor reads floats, so this conversion needs btScalar to be float.
    return D3DXMATRIX(m);
}

// Every user vertex gets the same up normal (0, 1, 0); only the position varies.
LineVertex Vertex(const btVector3& p) { return LineVertex{p.x(), p.y(), p.z(), 0.0f, 1.0f, 0.0f}; }

}  // namespace

CollisionRenderer::CollisionRenderer(Quorvex::ShaderManager* manager) : Quorvex::ShaderAdapter(nullptr, manager) {
    m_name = "CollisionRenderer";
}

CollisionRenderer::~CollisionRenderer() {
    // Cleared only while the global still points here, so destroying another instance leaves the
    // kept one registered.
    if (g_pCollisionRenderer == this) g_pCollisionRenderer = nullptr;
    SAFE_RELEASE(m_pBox);
    SAFE_RELEASE(m_pSphere);
    SAFE_RELEASE(m_pDecl);
    m_pObjectManager = nullptr;
    m_pAreaManager = nullptr;
    SAFE_RELEASE(m_pDevice);
}

int CollisionRenderer::Load(IDirect3DDevice9* device, Quorvex::ObjectManager* objectManager,
                            Quorvex::IAreaManager* areaManager, const wchar_t* effectPath) {
    // The new device is referenced before the old one is released, so passing the device already
    // held never drops its count to zero in between.
    if (device) device->AddRef();
    SAFE_RELEASE(m_pDevice);
    m_pDevice = device;
    m_pObjectManager = objectManager;
    m_pAreaManager = areaManager;
    // The managers are stored even for a null device; DrawAll still returns early because
    // m_pDevice stays null.
    if (!device) return -1;

    std::vector<BYTE> source;
    DWORD size = 0;
    if (LoadFile(effectPath ? effectPath : kEffectPath, source, &size) < 0) return -1;
    SAFE_RELEASE(m_pEffect);
    if (FAILED(D3DXCreateEffect(device, source.data(), size, nullptr, nullptr, 0, nullptr, &m_pEffect, nullptr)) ||
        !m_pEffect) {
        Quorvex::MessageLogManager::Instance().Log(Quorvex::LogLevel::Error, L"CollisionRenderer",
                                                   L"collision.cfx: effect not built");
        return -1;
    }
    // A new effect starts on its first valid technique.
    m_hTechnique = m_pEffect->GetCurrentTechnique();
    m_hWVP = m_pEffect->GetParameterByName(nullptr, "g_mWVP");
    m_hColor = m_pEffect->GetParameterByName(nullptr, "g_Color");
    // A missing technique or either parameter fails the load, which lets BeginEffect use all three
    // handles unchecked.
    if (!m_hTechnique || !m_hWVP || !m_hColor) return -1;

    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                          D3DDECL_END()};
    SAFE_RELEASE(m_pDecl);
    if (FAILED(device->CreateVertexDeclaration(elements, &m_pDecl))) return -1;
    SAFE_RELEASE(m_pSphere);
    // A radius-1 sphere and a box with sides of 1, so DrawShape scales them by the radius and by
    // the full extents.
    if (FAILED(D3DXCreateSphere(device, 1.0f, 16, 16, &m_pSphere, nullptr))) return -1;
    SAFE_RELEASE(m_pBox);
    if (FAILED(D3DXCreateBox(device, 1.0f, 1.0f, 1.0f, &m_pBox, nullptr))) return -1;
    return 0;
}

D3DXVECTOR4 CollisionRenderer::BodyColor(const btCollisionObject* body, bool hull) {
    if (hull) return D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
    // A null body counts as active and gets opaque yellow.
    const int state = body ? body->getActivationState() : ACTIVE_TAG;
    if (state == ISLAND_SLEEPING || state == DISABLE_SIMULATION) return D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.5f);
    return D3DXVECTOR4(1.0f, 1.0f, 0.0f, 1.0f);
}

void CollisionRenderer::DrawAll() {
    if (!m_pDevice || !m_pEffect || !m_pAreaManager || !m_pObjectManager) return;
    // The shared world, without asking for an Area: drawing must not build terrain.
    btSoftRigidDynamicsWorld* world = m_pAreaManager->GetDynamicsWorld();
    if (!world) return;
    m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, 0);
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    // Counts down over all collision objects. upcast gives null for anything that is not a rigid
    // body, such as a soft body, and those are skipped.
    for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
        const btRigidBody* body = btRigidBody::upcast(objects[i]);
        if (body) DrawShape(body, body->getCollisionShape(), nullptr);
    }
    // Puts back solid fill, counter-clockwise culling and depth testing as fixed values.
    m_pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, 1);
}

void CollisionRenderer::DrawShape(const btRigidBody* body, const btCollisionShape* shape, const D3DXMATRIX* parent) {
    if (!shape) return;
    // The view and projection are read from the resource manager's render parameter on each call;
    // without one, nothing is drawn.
    Quorvex::IResourceManager* resources = m_pObjectManager->GetResourceManager();
    Quorvex::RenderParameter* parameter = resources ? resources->GetRenderParameter() : nullptr;
    if (!parameter) return;
    const D3DXMATRIX viewProjection = parameter->m_view * parameter->m_projection;
    D3DXMATRIX placed = ToMatrix(body->getWorldTransform());
    // Row-vector order puts the child transform first, then the body's world transform. For
    // example, a child offset of (0, 2, 0) on an unrotated body at (10, 0, 0) lands at (10, 2, 0).
    if (parent) placed = *parent * placed;
    const D3DXVECTOR4 color = BodyColor(body, false);

    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
    case CYLINDER_SHAPE_PROXYTYPE: {
        // Cylinders are drawn as boxes too. Stored half dimensions of (1, 0.5, 2) give a unit box
        // scaled to 2 by 1 by 4.
        const btVector3 half = static_cast<const btConvexInternalShape*>(shape)->getImplicitShapeDimensions();
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, 2.0f * half.x(), 2.0f * half.y(), 2.0f * half.z());
        DrawMesh(m_pBox, scale * placed * viewProjection, color);
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        const auto* sphere = static_cast<const btConvexInternalShape*>(shape);
        // The stored x dimension times the x scaling, the same product btSphereShape::getRadius
        // returns.
        const float radius = sphere->getImplicitShapeDimensions().x() * sphere->getLocalScaling().x();
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, radius, radius, radius);
        DrawMesh(m_pSphere, scale * placed * viewProjection, color);
        break;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: {
        const auto* hull = static_cast<const btPolyhedralConvexShape*>(shape);
        const int edges = hull->getNumEdges();
        if (edges <= 0) break;
        std::vector<LineVertex> lines;
        lines.reserve(static_cast<size_t>(edges) * 2);
        for (int i = 0; i < edges; ++i) {
            btVector3 a, b;
            hull->getEdge(i, a, b);
            lines.push_back(Vertex(a));
            lines.push_back(Vertex(b));
        }
        // A line list takes the edge count as its primitive count, with two vertices per edge in
        // the hull's local space.
        DrawUser(D3DPT_LINELIST, static_cast<UINT>(edges), lines.data(), placed * viewProjection,
                 BodyColor(body, true));
        break;
    }
    case STATIC_PLANE_PROXYTYPE: {
        const LineVertex square[4] = {
            {-50, 0, 50, 0, 1, 0}, {50, 0, 50, 0, 1, 0}, {-50, 0, -50, 0, 1, 0}, {50, 0, -50, 0, 1, 0}};
        // A fixed 100 by 100 square in y = 0, made of two triangles of a four-vertex strip. Drawn
        // with the view-projection alone, it stays at the world origin whatever the body's
        // transform.
        DrawUser(D3DPT_TRIANGLESTRIP, 2, square, viewProjection, color);
        break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const D3DXMATRIX child = ToMatrix(compound->getChildTransform(i));
            // The colour still comes from the owning body; only the immediate child transform is
            // passed on as the parent.
            DrawShape(body, compound->getChildShape(i), &child);
        }
        break;
    }
    default: break;
    }
}

bool CollisionRenderer::BeginEffect(const D3DXMATRIX& wvp, const D3DXVECTOR4& color, UINT* passes) {
    m_pEffect->SetMatrix(m_hWVP, &wvp);
    m_pEffect->SetVector(m_hColor, &color);
    m_pEffect->SetTechnique(m_hTechnique);
    m_pDevice->SetVertexDeclaration(m_pDecl);
    *passes = 0;
    // On failure *passes stays zero, and callers skip both the passes and End.
    return SUCCEEDED(m_pEffect->Begin(passes, 0));
}

void CollisionRenderer::DrawMesh(ID3DXMesh* mesh, const D3DXMATRIX& wvp, const D3DXVECTOR4& color) {
    if (!mesh) return;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // Each getter adds a reference, released at the end whether or not drawing took place.
    mesh->GetVertexBuffer(&vertices);
    mesh->GetIndexBuffer(&indices);
    UINT passes = 0;
    if (vertices && indices && BeginEffect(wvp, color, &passes)) {
        for (UINT pass = 0; pass < passes; ++pass) {
            m_pEffect->BeginPass(pass);
            m_pDevice->SetStreamSource(0, vertices, 0, sizeof(LineVertex));
            m_pDevice->SetIndices(indices);
            m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->GetNumVertices(), 0, mesh->GetNumFaces());
            m_pEffect->EndPass();
        }
        m_pEffect->End();
    }
    SAFE_RELEASE(indices);
    SAFE_RELEASE(vertices);
}

void CollisionRenderer::DrawUser(D3DPRIMITIVETYPE type, UINT count, const void* vertices, const D3DXMATRIX& wvp,
                                 const D3DXVECTOR4& color) {
    UINT passes = 0;
    if (!BeginEffect(wvp, color, &passes)) return;
    for (UINT pass = 0; pass < passes; ++pass) {
        m_pEffect->BeginPass(pass);
        // Vertices come from the caller's memory with the same 24-byte stride; count is the
        // primitive count, not the vertex count.
        m_pDevice->DrawPrimitiveUP(type, count, vertices, sizeof(LineVertex));
        m_pEffect->EndPass();
    }
    m_pEffect->End();
}
