// Placeholder translation unit for libraries assembled from other targets.
