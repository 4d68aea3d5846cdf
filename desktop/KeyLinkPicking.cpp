/*
 * Turns a world into capsule-shaped pick targets and finds the one a view ray enters first.
 * PickTargets walks the object tree through Collect, composing each object's LocalTransform with
 * its parent's matrix and handing the nearest anchor URL down the tree; only shapes covered by an
 * anchor become targets. PickAnchor takes the vector PickTargets built, tests each target with
 * HitDistance and keeps the URL with the smallest entry distance.
 */
#include "desktop/KeyLinkPicking.h"

#include "keylink3d/Scene3D.h"

#include <QMatrix4x4>
#include <algorithm>
#include <cmath>

namespace devadire::desktop {

namespace {

QVector3D ToQt(const CVector3& vector)
{
    return QVector3D(static_cast<float>(vector.X()), static_cast<float>(vector.Y()), static_cast<float>(vector.Z()));
}

// The object's own transform, composed as one VRML Transform (the last value of each kind counts).
QMatrix4x4 LocalTransform(const CScene3DObject& object)
{
    // Defaults are zero translation, unit scale and the identity quaternion, so an object with no
    // transformations gets the identity matrix.
    QVector3D translation, scale(1, 1, 1);
    QQuaternion rotation;
    CValueSet transformations = object.GetSet(ObjectTag::TRANSFORMATIONS);
    for (size_t i = 0; i < transformations.Count(); ++i) {
        CValueSet transformation(transformations.At(i));
        const QVector3D vector = ToQt(transformation.GetVector(TransformationTag::VECTOR));
        switch (static_cast<TransformationKind>(transformation.GetByte(TransformationTag::KIND))) {
        case TransformationKind::Translation:
            translation = vector;
            break;
        case TransformationKind::Rotation:
            // ANGLE is in radians while fromAxisAndAngle takes degrees: π/2 becomes 90.
            rotation = QQuaternion::fromAxisAndAngle(
                vector, static_cast<float>(transformation.GetDouble(TransformationTag::ANGLE) * 180.0 / M_PI));
            break;
        case TransformationKind::Scale:
            scale = vector;
            break;
        }
    }
    // Applying translate, rotate, scale to the matrix in this order means a point is scaled first,
    // then rotated, then translated.
    QMatrix4x4 matrix;
    matrix.translate(translation);
    matrix.rotate(rotation);
    matrix.scale(scale);
    return matrix;
}

// Under non-uniform scale the largest stretched axis bounds every radius: scale (1, 3, 2) gives 3,
// so the capsule still encloses the stretched shape.
float LargestScale(const QMatrix4x4& matrix)
{
    return std::max({matrix.mapVector(QVector3D(1, 0, 0)).length(), matrix.mapVector(QVector3D(0, 1, 0)).length(),
                     matrix.mapVector(QVector3D(0, 0, 1)).length()});
}

void Collect(const CScene3DObject& object, const QMatrix4x4& parent, const std::string& anchor,
             std::vector<PickTarget>& targets)
{
    // Parent on the left, so the object's own transform acts first and its ancestors' after it.
    const QMatrix4x4 matrix = parent * LocalTransform(object);
    const std::string own = object.GetText(ObjectTag::ANCHOR_URL);
    // An object's own anchor overrides the inherited one, and the resolved URL is also what its
    // children inherit.
    const std::string url = own.empty() ? anchor : own;
    if (object.Kind() == ObjectKind::Shape && !url.empty()) {
        const float scale = LargestScale(matrix);
        const auto radius = static_cast<float>(object.GetDouble(ObjectTag::RADIUS));
        const auto half = static_cast<float>(object.GetDouble(ObjectTag::HEIGHT) / 2);
        switch (static_cast<Primitive>(object.PrimitiveKind())) {
        case Primitive::Sphere:
            // A sphere is a segment of zero length at the transformed origin.
            targets.push_back({matrix.map(QVector3D()), matrix.map(QVector3D()), radius * scale, url});
            break;
        case Primitive::Box:
            // Half the box diagonal, the enclosing sphere: a 2×2×1 box has diagonal 3, so radius
            // 1.5 before scaling.
            targets.push_back({matrix.map(QVector3D()), matrix.map(QVector3D()),
                               ToQt(object.GetVector(ObjectTag::BOX_SIZE)).length() / 2 * scale, url});
            break;
        case Primitive::Cylinder:
        case Primitive::Cone:
            // Cylinders and cones run along local Y from -height/2 to +height/2, both ends carried
            // through the matrix.
            targets.push_back(
                {matrix.map(QVector3D(0, -half, 0)), matrix.map(QVector3D(0, half, 0)), radius * scale, url});
            break;
        // Texts and other primitives add no target, but their children are still visited below.
        default:
            break;
        }
    }
    CValueSet children = object.GetSet(ObjectTag::CHILDREN);
    for (size_t i = 0; i < children.Count(); ++i)
        Collect(CScene3DObject(children.At(i)), matrix, url, targets);
}

// Where along the ray (as a multiple of the unit direction) it comes within `target`'s radius of
// the target's segment; nothing when it never does.
std::optional<float> HitDistance(const PickTarget& target, const QVector3D& origin, const QVector3D& direction)
{
    // Closest points of the ray and the segment, the segment's parameter clamped to its ends.
    const QVector3D axis = target.to - target.from;
    // Because the direction is a unit vector, along² never exceeds axisLength; the denominator
    // drops towards zero when the ray is parallel to the segment, and then s stays at 0 as the
    // starting guess.
    const QVector3D offset = origin - target.from;
    const float axisLength = QVector3D::dotProduct(axis, axis);
    const float along = QVector3D::dotProduct(direction, axis);
    const float denominator = axisLength - along * along;
    float s = 0;
    if (axisLength > 0 && denominator > 1e-6f)
        s = std::clamp((QVector3D::dotProduct(axis, offset) - along * QVector3D::dotProduct(direction, offset))
                           / denominator,
                       0.0f, 1.0f);
    // With the point on the segment fixed, the nearest point of the ray; then the segment point
    // again for that ray point, which settles the clamped cases.
    for (int round = 0; round < 2; ++round) {
        const QVector3D onSegment = target.from + axis * s;
        // t is held at 0 or more, since only points ahead of the origin belong to the ray.
        const float t = std::max(0.0f, QVector3D::dotProduct(onSegment - origin, direction));
        const QVector3D onRay = origin + direction * t;
        // A point segment (sphere) has axisLength 0, so s stays 0 and the segment point is just
        // `from`.
        if (axisLength > 0)
            s = std::clamp(QVector3D::dotProduct(onRay - target.from, axis) / axisLength, 0.0f, 1.0f);
        if (round == 1) {
            // If the origin lies inside the capsule the square-root term exceeds t and the entry
            // distance becomes 0.
            const float distance = (onRay - (target.from + axis * s)).length();
            if (distance > target.radius)
                return std::nullopt;
            // The entry point, close enough for ordering the hits.
            return std::max(0.0f, t - std::sqrt(target.radius * target.radius - distance * distance));
        }
    }
    // Not reached: the second round always returns.
    return std::nullopt;
}

} // namespace

// Top-level objects start from the identity matrix with no inherited anchor.
std::vector<PickTarget> PickTargets(const CValueSet& world)
{
    std::vector<PickTarget> targets;
    CValueSet objects = world.GetSet(WorldTag::OBJECTS);
    for (size_t i = 0; i < objects.Count(); ++i)
        Collect(CScene3DObject(objects.At(i)), QMatrix4x4(), std::string(), targets);
    return targets;
}

std::optional<std::string> PickAnchor(const std::vector<PickTarget>& targets, const QVector3D& origin,
                                      const QVector3D& direction)
{
    // Normalising makes HitDistance's t a distance in scene units, comparable across targets.
    const QVector3D unit = direction.normalized();
    std::optional<std::string> nearest;
    float best = 0;
    for (const PickTarget& target : targets) {
        std::optional<float> distance = HitDistance(target, origin, unit);
        // The strict comparison keeps the earlier target on equal distances, so the first one
        // collected wins a tie.
        if (distance && (!nearest || *distance < best)) {
            best = *distance;
            nearest = target.url;
        }
    }
    return nearest;
}

} // namespace devadire::desktop
