#include "engine/Voicing.h"

#include <algorithm>

namespace kstn::voicing
{
// Measured so that every creature kind comes out equally loud whatever METAL and SPACE add.
const float trimGrid[4][5][5] = {
    { { -0.66f, -0.62f, -3.67f, -6.88f, -9.39f },
      { 1.08f, 1.03f, -2.2f, -5.42f, -7.94f },
      { 1.07f, 1.12f, -2.2f, -5.37f, -7.89f },
      { -0.7f, -0.48f, -3.71f, -6.79f, -9.32f },
      { -2.9f, -2.58f, -5.6f, -8.65f, -11.12f } },
    { { 0.66f, 0.87f, -2.26f, -5.51f, -8.02f },
      { 2.51f, 2.55f, -0.76f, -4.07f, -6.57f },
      { 2.65f, 2.54f, -0.8f, -4.11f, -6.63f },
      { 0.94f, 0.89f, -2.36f, -5.57f, -8.13f },
      { -1.28f, -1.22f, -4.27f, -7.43f, -9.92f } },
    { { 0.14f, 0.21f, -2.95f, -6.06f, -8.56f },
      { 1.99f, 1.95f, -1.42f, -4.58f, -7.13f },
      { 2.19f, 2.06f, -1.36f, -4.56f, -7.11f },
      { 0.52f, 0.48f, -2.88f, -6.03f, -8.57f },
      { -1.64f, -1.58f, -4.76f, -7.92f, -10.42f } },
    { { -0.63f, 1.89f, 5.33f, 8.55f, 8.47f },
      { 1.14f, 3.69f, 7.08f, 10.25f, 10.11f },
      { 1.19f, 3.7f, 7.04f, 10.11f, 9.88f },
      { -0.56f, 1.93f, 5.31f, 8.32f, 8.0f },
      { -2.76f, -0.27f, 3.1f, 6.12f, 5.78f } },
};

float trimDecibels (int type, float metal, float space)
{
    const auto& g = trimGrid[std::clamp (type, 0, 3)];
    const float m = std::clamp (metal, 0.0f, 1.0f) * 4.0f;
    const int i = std::clamp (static_cast<int> (m), 0, 3);
    const float s = std::clamp (space, 0.0f, 1.0f) * 4.0f;
    const int j = std::clamp (static_cast<int> (s), 0, 3);
    const float mf = m - static_cast<float> (i);
    const float a = g[i][j] + mf * (g[i + 1][j] - g[i][j]);
    const float b = g[i][j + 1] + mf * (g[i + 1][j + 1] - g[i][j + 1]);
    return a + (s - static_cast<float> (j)) * (b - a);
}
}
