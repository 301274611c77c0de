#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>


namespace orv {

// The spectral band the model weights: 400 .. 800 nm in steps of 5 nm.
inline constexpr int spectralFirstNm = 400;
inline constexpr int spectralLastNm = 800;
inline constexpr int spectralStepNm = 5;
inline constexpr int spectralSteps = 81;
inline constexpr int wavelengthAtStep(int k) {
    return spectralFirstNm + spectralStepNm * k;
}

// One value per wavelength step, k = 0 .. 80 for 400 + 5k nm.
using SpectralArray = std::array<double, spectralSteps>;

// Cameras of the sensitivity file, and the rows of the table: row 0 is "Undefined" (flat), rows
// 1 .. 10 the file's cameras.
inline constexpr int sensitivityCameras = 10;
inline constexpr int sensitivityRows = sensitivityCameras + 1;

// The file the cameras are read from, beside the program.
inline constexpr const char* sensitivityFileName = "CCDSpectralSensitivity.csv";

// Relative sensitivity of each camera at each wavelength step, as fractions (1 = 100 %). Only the
// multiples of 5 nm are ever filled or read, so only they are kept.
class SensitivityTable {
public:
    // Every row flat at 1.0, as when there is no file.
    SensitivityTable() { setFlat(); }

    void setFlat();
    // Row `row` at step k; rows or steps outside the table read 0.
    double at(int row, int k) const;
    void set(int row, int k, double value);
    // The whole row; a row outside 0 .. 10 gives zeros.
    SpectralArray row(int row) const;

private:
    std::array<SpectralArray, sensitivityRows> rows_{};
};

// What one reading of the sensitivity file gave.
struct SensitivityLoad {
    SensitivityTable table;
    // False when no file was found: the table is flat and the names, lines and list below are
    // empty; the window keeps what it showed before.
    bool fileFound = false;
    std::array<std::string, sensitivityCameras> cameraNames;
    std::vector<std::string> lines;      // the file's lines, for the window's memo
    std::vector<std::string> comboItems; // "Undefined" and the ten names
    // Empty when the file was read as it should be; otherwise what was wrong and what the program
    // took instead, for the observer.
    std::string problem;
};

// A sensitivity file larger than this is not a camera table; it is left unread.
inline constexpr std::uint64_t maxSensitivityFileBytes = 1 << 20;
// Longer lines are read up to this many characters.
inline constexpr std::size_t maxSensitivityLineChars = 255;

// Reads the camera table from `file`. A missing file gives every camera flat at 1.0 and no
// problem; an unreadable or oversized one the same, with the problem named. Missing data lines, a
// wrong wavelength and values that are not percentages make the cameras flat (1.0) at that
// wavelength; an empty value is 0.
SensitivityLoad loadSensitivity(const std::filesystem::path& file);
// The same from text already read (the file's contents).
SensitivityLoad parseSensitivity(std::string_view text);

// Field n (from 1) of a comma-separated line: the text between its (n-1)-th and n-th comma, the
// line taken with one comma appended; empty beyond the last.
std::string csvField(std::string_view line, int n);
// Deletes double quotes from left to right; the character after a deleted quote is kept as it is,
// so of two adjacent quotes the second stays.
std::string removeDoubleQuotes(std::string text);

// Where the sensitivity file is looked for: beside the program, then in the installed share
// folder (<prefix>/share/orvanta beside <prefix>/bin). The first that exists is returned; when
// none does, the one beside the program.
std::filesystem::path findSensitivityFile(const std::filesystem::path& programFolder);

// The row the model's weights use: "Undefined" until the spectral chart is drawn, the chart's
// camera from then on.
inline constexpr int chartCameraRow = 6;

// The curves of the spectral chart, each at 400 + 5k nm: the star's normalised spectrum S, the
// air's transparency A and the camera's sensitivity C.
struct SpectralChartData {
    SpectralArray star{};
    SpectralArray air{};
    SpectralArray camera{};
};

// The spectral side of the diffraction model for one run of the program: the camera table, the
// names, the row the weights use and the star and air curves of the last weight build (zeros
// before the first).
struct SpectralState {
    SensitivityTable table;
    std::array<std::string, sensitivityCameras> cameraNames;
    int modelCameraRow = 0;
    SpectralArray star{};
    SpectralArray air{};

    // The sensitivity the model weights by.
    SpectralArray modelSensitivity() const { return table.row(modelCameraRow); }
    // Takes a new reading of the file (the names only when a file was found).
    void apply(const SensitivityLoad& load);
    // Opening the chart moves the model to the chart's camera for the rest of the run; returns the
    // curves the chart shows.
    SpectralChartData openChart();
};

} // namespace orv
