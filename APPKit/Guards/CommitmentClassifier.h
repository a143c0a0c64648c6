#pragma once
// A fixed logistic model that scores a short message for how likely its
// writer committed to do something: phrase presence, a length measure and
// regular-expression matches, with constant weights. Nothing is learned or
// loaded at run time.

#include <QString>
#include <QStringList>
#include <array>

namespace CommitmentClassifier {

inline constexpr int featureCount = 54;
inline constexpr double threshold = 0.85;
inline constexpr double bias = -4.664972;

using Features = std::array<double, featureCount>;

// Weights in feature order.
const Features &weights();

// Phrases in the classifier's normal form (lower case, ASCII apostrophe).
const QStringList &markers();      // features 0 to 17
const QStringList &negatives();    // features 18 to 35
const QStringList &deliverables(); // feature 49

// The feature vector of a message; every entry but 36 (words / 20) is 0 or 1.
Features features(const QString &text);

// 1 / (1 + e^-z) with z = bias + the weighted features, added in index order.
double score(const QString &text);

bool isCommitment(const QString &text);

} // namespace CommitmentClassifier
