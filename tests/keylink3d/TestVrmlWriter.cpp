/*
 * Checks the VRML writer in four ways: number formatting, the output for one full scene against a
 * stored golden file, the fallback comments and defaults written for empty, unnamed or unknown
 * input, and writing to disk. SmallScene builds the single world that both the golden comparison
 * and the file test render, so changing it means updating the golden file too. HasLine matches
 * only whole lines because it needs a CR LF on both sides, so it cannot find text on the very
 * first line of the output.
 */
#include "keylink3d/Scene3D.h"
#include "keylink3d/VrmlWriter.h"
#include "platform/File.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>

namespace devadire {
namespace {

bool HasLine(const std::string& text, const std::string& line)
{
    // The CR LF on both sides keeps a match from landing inside a longer line. For example,
    // "\theadlight TRUE" would not match "\theadlight TRUE2".
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A small scene with one of everything: the golden file is what VRML 97 viewers were shown to
// read (tovrmlx3d and Coin parse it without a complaint).
CValueSet SmallScene()
{
    CValueSet world = NewWorld();
    world.SetText(WorldTag::TITLE, "Small");
    world.SetText(WorldTag::INFO, "one of \"each\"");
    CValueSet background;
    background.SetVector(BackgroundTag::GROUND_COLOR, CVector3(0.1, 0.2, 0.3));
    background.SetText(BackgroundTag::TOP_URL, "top.gif");
    world.Set(WorldTag::BACKGROUND, background);
    AddCamera(world, NewCamera("Front", CVector3(0, 0, 100), CVector3(0, 1, 0), 0));
    AddCamera(world, NewCamera(1));
    CValueSet red = NewAppearance();
    red.SetText(AppearanceTag::NAME, "Red");
    red.SetVector(AppearanceTag::DIFFUSE_COLOR, CVector3(1, 0, 0));
    red.SetVector(AppearanceTag::EMISSION_COLOR, CVector3(0.2, 0, 0));
    red.SetDouble(AppearanceTag::TRANSPARENCY, 0.25);
    red.SetDouble(AppearanceTag::AMBIENT_INTENSITY, 1);
    AddAppearance(world, red);
    AddAppearance(world, NewTexturedAppearance("Icon", "icon.gif"));

    CScene3DObject box = NewBox("box", CVector3(-20, 0, 0), CVector3(5, 6, 7));
    // The box refers to its appearance by name, so the name must equal the NAME given to the
    // appearance above ("Red").
    box.SetAppearanceName("Red", false);
    box.SetAnchor("Box", "kl3dcmd://open?file=/box", "target=_self");
    AddObject(world, box);
    // A group with an empty name and two children, one of them using the textured appearance by
    // name, puts nesting and named appearances into the golden output.
    CScene3DObject group = NewGroup("");
    group.AddChild(NewSphere("ball", CVector3(0, 0, 0), 3));
    CScene3DObject cone = NewCone("", CVector3(0, 10, 0), 2, 4, false);
    cone.SetAppearanceName("Icon", false);
    group.AddChild(cone);
    AddObject(world, group);
    AddObject(world, NewArrow("arrow", CVector3(0, 0, 0), CVector3(0, 0, 30), 5));
    // The text holds a backslash and the world INFO holds double quotes, so the golden output
    // fixes how the writer renders both characters inside strings.
    AddObject(world, NewText("label", CVector3(0, -10, 0), "a \\ b", 4));
    return world;
}

TEST(VrmlWriter, NumberFormat)
{
    // Whole numbers keep a ".0" and fractions keep their digits. A large value such as
    // 1234567890123 comes out in exponent form as 1.23456789e+12.
    const std::pair<double, const char*> cases[] = {
        {3, "3.0"},
        {1.5, "1.5"},
        {-2, "-2.0"},
        {0, "0.0"},
        {0.6024, "0.6024"},
        {1234567890123.0, "1.23456789e+12"},
        {-1.570796325, "-1.570796325"},
        {3.14159265, "3.14159265"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatVrmlNumber(value), text) << value;
    // The decimal point stays '.' whatever the program's locale.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(FormatVrmlNumber(1.5), "1.5");
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(VrmlWriter, SmallSceneMatchesTheGoldenFile)
{
    const std::string golden = test::readFile(std::string(DEVADIRE_TEST_DATA) + "/keylink3d/small_scene.wrl");
    // ASSERT stops here if nothing was read, so an absent golden file fails plainly instead of as
    // a diff of the whole output.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(VrmlText(SmallScene()), golden);
}

TEST(VrmlWriter, EdgeCases)
{
    CValueSet world = NewWorld();
    const std::string empty = VrmlText(world);
    // 17 is the length of the header line including its CR LF ("#VRML V2.0 utf8" is 15 characters
    // plus 2). The output must therefore begin with exactly that line.
    EXPECT_EQ(empty.compare(0, 17, "#VRML V2.0 utf8\r\n"), 0);
    // With no cameras the writer says so in a comment and still writes navigation defaults:
    // EXAMINE and a headlight.
    EXPECT_TRUE(HasLine(empty, "# No Cameras defined"));
    EXPECT_TRUE(HasLine(empty, "\ttype \"EXAMINE\""));
    EXPECT_TRUE(HasLine(empty, "\theadlight TRUE"));
    // Every line ends with CR LF.
    for (size_t at = empty.find('\n'); at != std::string::npos; at = empty.find('\n', at + 1))
        ASSERT_EQ(empty[at - 1], '\r') << at;

    CScene3DObject unnamed = NewCone("x", CVector3(1, 0, 0), 3, 2, false);
    // The cone is created with a name that is then blanked, so the writer must fall back to
    // "unnamed_object". Its last argument false shows up as "bottom FALSE", while side stays TRUE
    // and the radius 3 is written as 3.0.
    unnamed.SetText(ObjectTag::NAME, "");
    AddObject(world, unnamed);
    CScene3DObject odd = NewShape("odd", Primitive::Box);
    // Primitive code 9 is outside the known primitives, so the writer writes a comment in place of
    // geometry.
    odd.SetShort(ObjectTag::PRIMITIVE, 9);
    AddObject(world, odd);
    // A default-constructed object has no name and no primitive. The expected lines show it named
    // "Object" and reported as unknown.
    AddObject(world, CScene3DObject());
    CScene3DObject twisted = NewShape("twisted", Primitive::Sphere);
    CValueSet unknown;
    // Transformation kind 7 is not one the writer knows, and it becomes a "# unknown
    // transformation" comment.
    unknown.SetByte(TransformationTag::KIND, 7);
    twisted.AddTransformation(unknown);
    AddObject(world, twisted);
    CValueSet camera = NewCamera(2);
    // A camera whose name is cleared is reported as "Unnamed_Camera" and not exported. Its
    // presence still suppresses the no-cameras comment checked last.
    camera.SetText(CameraTag::NAME, "");
    AddCamera(world, camera);

    const std::string text = VrmlText(world);
    EXPECT_TRUE(HasLine(text, "# Object \"unnamed_object\""));
    EXPECT_TRUE(HasLine(text, "\tbottom FALSE"));
    EXPECT_TRUE(HasLine(text, "\tside TRUE"));
    EXPECT_TRUE(HasLine(text, "\tbottomRadius 3.0"));
    // Translations use fixed six-decimal formatting rather than FormatVrmlNumber, so 1 appears as
    // 1.000000.
    EXPECT_TRUE(HasLine(text, "translation 1.000000 0.000000 0.000000"));
    EXPECT_TRUE(HasLine(text, "# Object \"odd\" is an unknown primitive type"));
    EXPECT_TRUE(HasLine(text, "# Object \"Object\" is an unknown primitive type"));
    EXPECT_TRUE(HasLine(text, "# unknown transformation"));
    EXPECT_TRUE(HasLine(text, "# Camera \"Unnamed_Camera\" cannot be exported to VRML"));
    EXPECT_FALSE(HasLine(text, "# No Cameras defined"));
}

TEST(VrmlWriter, WritesAtomicallyAndFailsWithoutTouchingAnything)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/keylink.wrl";
    ASSERT_FALSE(WriteWorld(SmallScene(), path).isError());
    // The written file must equal VrmlText byte for byte.
    EXPECT_EQ(test::readFile(path), VrmlText(SmallScene()));

    // A target whose parent folder does not exist is an error; the writer does not make the
    // folder.
    EXPECT_TRUE(WriteWorld(NewWorld(), folder.path() + "/missing/keylink.wrl").isError());
    // A folder in the way is refused, and nothing is left beside it.
    ASSERT_FALSE(platform::createFolder(folder.path() + "/taken.wrl", 0700).isError());
    EXPECT_TRUE(WriteWorld(NewWorld(), folder.path() + "/taken.wrl").isError());
    auto entries = platform::folderEntries(folder.path(), platform::FollowLinks::No);
    ASSERT_FALSE(entries.isError());
    // Only keylink.wrl and the folder taken.wrl are in the folder, so the refused write left no
    // temporary file behind.
    EXPECT_EQ(entries.value().size(), 2u);
}

} // namespace
} // namespace devadire
